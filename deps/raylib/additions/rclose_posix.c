// rclose_posix: SIGTERM, SIGINT and SIGHUP are close requests (see rclose.h).
//
// The handler only notes the signal, and puts the signals back to their default, so that a second
// one ends the game at once. The frame loop sees the note at its next input poll. A signal the
// game was started ignoring (nohup) stays ignored.

#include <signal.h>
#include <stdatomic.h>
#include <stddef.h>

#include "raylib.h"
#include "rclose.h"

static const int closeSignals[] = {SIGTERM, SIGINT, SIGHUP};
#define CLOSE_SIGNALS ((int)(sizeof(closeSignals) / sizeof(closeSignals[0])))

// The signal that asked to close; any thread may take it
static atomic_int closeSignal = 0;

static void NoteCloseSignal(int signal)
{
    struct sigaction byDefault = {0};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    for (int i = 0; i < CLOSE_SIGNALS; i++)
        sigaction(closeSignals[i], &byDefault, NULL);
    atomic_store(&closeSignal, signal);
}

void WatchCloseRequests(void *window, void (*beforeSessionEnd)(void))
{
    (void)window;
    (void)beforeSessionEnd;
    struct sigaction noting = {0};
    noting.sa_handler = NoteCloseSignal;
    sigemptyset(&noting.sa_mask);
    for (int i = 0; i < CLOSE_SIGNALS; i++)
        sigaddset(&noting.sa_mask, closeSignals[i]);
    // Whatever the signal interrupts goes on as if it had not come
    noting.sa_flags = SA_RESTART;

    for (int i = 0; i < CLOSE_SIGNALS; i++) {
        struct sigaction before;
        if ((sigaction(closeSignals[i], NULL, &before) == 0) && (before.sa_handler == SIG_DFL))
            sigaction(closeSignals[i], &noting, NULL);
    }
}

bool CloseRequested(void)
{
    static bool told = false;
    int signal = atomic_load(&closeSignal);
    if ((signal != 0) && !told) {
        const char *name = (signal == SIGTERM)  ? "SIGTERM"
                           : (signal == SIGINT) ? "SIGINT"
                                                : "SIGHUP";
        TraceLog(LOG_INFO, "SYSTEM: %s: closing as if the window were closed", name);
        told = true;
    }
    return signal != 0;
}
