// Windows: the game is a GUI program with no console, so the line goes into a
// message box (and to standard error, for whoever started it from a console).
#include <cstdio>

#include <windows.h>

#include "no_window.h"

void tellNoWindow()
{
    std::fputs("quindle: no window: Quindle needs a graphics driver with OpenGL 3.3\n", stderr);
    MessageBoxW(nullptr,
                L"Quindle could not open its window: it needs a graphics driver with OpenGL 3.3.",
                L"Quindle", MB_OK | MB_ICONERROR);
}
