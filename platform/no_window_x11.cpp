// Linux: one line on standard error, naming the display that was tried.
#include <cstdio>
#include <cstdlib>

#include "no_window.h"

void tellNoWindow()
{
    const char *display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0')
        std::fprintf(stderr, "quindle: no window: DISPLAY is not set; "
                             "Quindle needs an X11 display with OpenGL 3.3\n");
    else
        std::fprintf(stderr,
                     "quindle: no window on display \"%s\" (unreachable, or no "
                     "OpenGL 3.3); Quindle needs an X11 display with OpenGL 3.3\n",
                     display);
}
