// rclose: requests to close the game that do not come through its window.
//
// On Linux and other POSIX systems: SIGTERM (logging out, kill), SIGINT (Ctrl+C in the terminal)
// and SIGHUP (the terminal closed). On Windows: the end of the session. Each closes the game as
// closing its window does, so that what it keeps (a recording running) is saved; a second signal
// ends it at once, as the first did before.

#ifndef RCLOSE_H
#define RCLOSE_H

#include <stdbool.h>

// Start watching for close requests for the game's window (its native handle). On Windows,
// beforeSessionEnd (when not NULL) is called as the session ends, before Windows ends the process.
void WatchCloseRequests(void *window, void (*beforeSessionEnd)(void));
// Whether the game was asked to close; the frame loop's thread only
bool CloseRequested(void);

#endif // RCLOSE_H
