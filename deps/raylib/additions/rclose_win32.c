// rclose_win32: the session's end is a close request (see rclose.h).
//
// Windows asks each window whether the session may end (WM_QUERYENDSESSION, which the window's own
// procedure grants) and then says it ends (WM_ENDSESSION): soon after that message returns, the
// process is ended without coming back to the frame loop. So what the game keeps is saved while
// the message is handled. Its own translation unit: windows.h and raylib.h clash on names.

#include <windows.h>

#include "rclose.h"

static WNDPROC windowProcedure = NULL; // The window's own (GLFW's)
static void (*saveBeforeEnd)(void) = NULL;
static bool sessionEnds = false;

static LRESULT CALLBACK WatchSessionEnd(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if ((message == WM_ENDSESSION) && wParam) {
        sessionEnds = true;
        if (saveBeforeEnd != NULL) saveBeforeEnd();
        return 0;
    }
    return CallWindowProcW(windowProcedure, window, message, wParam, lParam);
}

void WatchCloseRequests(void *window, void (*beforeSessionEnd)(void))
{
    saveBeforeEnd = beforeSessionEnd;
    windowProcedure =
        (WNDPROC)SetWindowLongPtrW((HWND)window, GWLP_WNDPROC, (LONG_PTR)WatchSessionEnd);
}

bool CloseRequested(void)
{
    return sessionEnds;
}
