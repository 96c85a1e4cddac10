// The browser: the line goes to the page's console, and the page says it in
// place of the field.
#include <cstdio>

#include <emscripten/emscripten.h>

#include "no_window.h"

EM_JS(void, tellThePage, (void), {
    if (Module["onNoWebGL"]) Module["onNoWebGL"]();
});

void handOverOrTellNoWindow()
{
    std::fputs("quindle: no window: Quindle needs a browser with WebGL\n", stderr);
    tellThePage();
}
