// The browser: the line goes to the page's console.
#include <cstdio>

#include "no_window.h"

void tellNoWindow()
{
    std::fputs("quindle: no window: Quindle needs a browser with WebGL\n", stderr);
}
