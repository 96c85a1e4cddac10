// rframepace_web: frame pacing in the browser, by the browser's animation frames.
//
// The game's own loop waits here (in WindowShouldClose(), through Asyncify) for the browser's next
// animation frame at or after its absolute deadline, so that it draws once per display refresh at
// 60 Hz, exactly 60 times a second on faster displays, and on slower ones runs the frames due
// before the browser shows the last of them (rframepace.h). While the tab is hidden the browser
// stops animation frames and the game waits; shown again, it re-anchors instead of catching up.

#include <emscripten/emscripten.h>
#include <stdbool.h>

#include "rframepace.h"

// The time of the browser's next animation frame, in milliseconds on the performance.now() clock
EM_ASYNC_JS(double, NextAnimationFrame, (void),
            { return await new Promise(function(resolve) { requestAnimationFrame(resolve); }); });

static long long Nanoseconds(double milliseconds)
{
    return (long long)(milliseconds * 1e6 + 0.5);
}

// Never comes: the game's loop waits here for good once its frames are stopped
EM_ASYNC_JS(void, WaitForever, (void), { await new Promise(function(){}); });

static unsigned int framesPaced = 0;
static bool framesStopped = false;

// For the page, when the game's WebGL context is lost: no frame runs after this one, so the game
// makes no WebGL call any more. The frame loop stays where it waits.
EMSCRIPTEN_KEEPALIVE void StopFrames(void)
{
    framesStopped = true;
}

// Frames the game has drawn: for the page, and for timing the pace
EMSCRIPTEN_KEEPALIVE unsigned int FramesPaced(void)
{
    return framesPaced;
}

// Wait for the animation frame this frame runs at: the first due by its deadline, or with no
// target frame time the next one. A frame already due at the animation frame the game is at runs
// at once, without handing control back.
void WaitFrameDeadlineWeb(double target)
{
    static AnimationFramePace pace = {0, 0, 0};

    framesPaced++;
    if (target <= 0) {
        pace.anchored = 0;
        NextAnimationFrame(); // The browser shows what was drawn once the game lets go
    } else {
        long long frame = Nanoseconds(target * 1000.0);
        if (!AnimationFramePaceRunsNow(&pace, frame))
            while (!AnimationFramePaceRunsAt(&pace, Nanoseconds(NextAnimationFrame()), frame)) {
            }
    }
    // The page stops the frames from an event, which only comes while the game waits
    if (framesStopped) WaitForever();
}
