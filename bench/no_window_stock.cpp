// The stock raylib cannot say why it opened no window, nor hand over to
// another build: the benchmark's stock game only says it has none.
#include <cstdio>

#include "no_window.h"

void handOverOrTellNoWindow()
{
    std::fputs("quindle: no window\n", stderr);
}
