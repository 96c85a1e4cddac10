// rframepace_win32 - frame deadlines with a high-resolution waitable timer (Windows)
//
// raylib 5.0 on Windows sleeps with a 1 ms timer and spins for the rest of each frame. Where
// Windows has high-resolution waitable timers (Windows 10 1803 and later), each frame instead
// waits for its absolute deadline on the performance counter (see rframepace.h), without
// spinning. Its own translation unit: windows.h and raylib.h clash on names.

#include <windows.h>

#include "rframepace.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

// Wait for the frame's deadline, the target frame time in seconds: 1 when waited, 0 when there
// is no target, -1 when this Windows has no high-resolution waitable timer (the caller then
// keeps raylib's own wait)
int WaitFrameDeadlineWin32(double target)
{
    static HANDLE timer = NULL;
    static int available = -1;
    static long long deadline = 0; // Nanoseconds on the performance counter
    static int anchored = 0;
    static LARGE_INTEGER frequency = {0};

    if (available < 0) {
        timer = CreateWaitableTimerExW(NULL, NULL, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                       TIMER_ALL_ACCESS);
        available = (timer != NULL) && QueryPerformanceFrequency(&frequency);
    }
    if (!available) return -1;
    if (target <= 0) {
        anchored = 0;
        return 0;
    }

    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    long long now = (counter.QuadPart / frequency.QuadPart) * 1000000000LL +
                    (counter.QuadPart % frequency.QuadPart) * 1000000000LL / frequency.QuadPart;
    deadline = FramePaceDeadline(deadline, anchored, now, (long long)(target * 1e9 + 0.5));
    anchored = 1;

    if (deadline > now) {
        LARGE_INTEGER due;
        due.QuadPart = -((deadline - now + 99) / 100); // Relative, in 100 ns units
        if (SetWaitableTimer(timer, &due, 0, NULL, NULL, FALSE))
            WaitForSingleObject(timer, INFINITE);
    }

    return 1;
}
