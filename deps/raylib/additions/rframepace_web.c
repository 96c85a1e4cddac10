// rframepace_web: frame pacing in the browser, by the browser's animation frames.
//
// The game's own loop waits here (in WindowShouldClose(), through Asyncify) for the browser's next
// animation frame at or after its absolute deadline, so that it draws once per display refresh at
// 60 Hz, exactly 60 times a second on faster displays, and on slower ones runs the frames due
// before the browser shows the last of them (rframepace.h). While the tab is hidden the browser
// stops animation frames and the game waits; shown again, it re-anchors instead of catching up.
// After frames handed back too late for the next refresh, one animation frame passes without a
// frame, and once the page has loaded the game rests a moment, asking for no animation frame, so
// that Chromium shows each frame at the first refresh it can rather than one later (rframepace.h).
// While the game's WebGL context is lost its frames stop; once the browser gives the context back,
// what raylib keeps on the GPU is made again and the frames go on from where they stopped.

#include <emscripten/emscripten.h>
#include <stdbool.h>

#include "rframepace.h"
#include "rgraphics.h"

// The time of the browser's next animation frame, in milliseconds on the performance.now() clock
EM_ASYNC_JS(double, NextAnimationFrame, (void),
            { return await new Promise(function(resolve) { requestAnimationFrame(resolve); }); });

static long long Nanoseconds(double milliseconds)
{
    return (long long)(milliseconds * 1e6 + 0.5);
}

// Until WakeFrames(): the game's loop waits here while its frames are stopped
EM_ASYNC_JS(void, WaitForWaking, (void),
            { await new Promise(function(resolve) { Module.wakeFrames = resolve; }); });

EM_JS(void, WakeFrames, (void), {
    if (Module.wakeFrames) Module.wakeFrames();
    Module.wakeFrames = null;
});

// raylib's calls to let go of its GPU objects go nowhere while they are made after a context came
// back: the objects were lost with the old context, and the browser would warn of each call on one
EM_JS(void, IntoNowhere, (void), {
    function nothing() {}
    function anyCall()
    {
        return nothing;
    }
    Module.liveGLctx = GLctx;
    GLctx = new Proxy({}, {"get" : anyCall});
});

// ... and then to the context given back, with the WebGL extensions the library enables for a new
// context enabled on it: a context comes back with none, the objects of the old ones are dead
EM_JS(void, BackToTheContext, (void), {
    GLctx = Module.liveGLctx;
    GL.currentContext.initExtensionsDone = false;
    GL.initExtensions(GL.currentContext);
});

static unsigned int framesPaced = 0;
static bool framesStopped = false;
static bool graphicsGone = false;

// For the page, when the game's WebGL context is lost: no frame runs after this one, so the game
// makes no WebGL call any more. The frame loop stays where it waits.
EMSCRIPTEN_KEEPALIVE void StopFrames(void)
{
    framesStopped = true;
    graphicsGone = true;
}

// For the page, when the browser has given the game's WebGL context back: the frames go on, the
// first one making again what raylib keeps on the GPU.
EMSCRIPTEN_KEEPALIVE void RestartFrames(void)
{
    if (!framesStopped) return;
    framesStopped = false;
    WakeFrames();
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
    static AnimationFramePace pace = {0};

    framesPaced++;
    if (target <= 0) {
        pace.anchored = 0;
        NextAnimationFrame(); // The browser shows what was drawn once the game lets go
    } else {
        long long frame = Nanoseconds(target * 1000.0);
        if (!AnimationFramePaceRunsNow(&pace, frame)) {
            if (AnimationFramePaceHandsBack(&pace, Nanoseconds(emscripten_get_now())))
                emscripten_sleep((unsigned int)(ANIMATION_FRAME_REST / 1000000));
            while (!AnimationFramePaceRunsAt(&pace, Nanoseconds(NextAnimationFrame()), frame)) {
            }
        }
    }
    // The page stops the frames from an event, which only comes while the game waits
    while (framesStopped)
        WaitForWaking();
    if (graphicsGone) {
        graphicsGone = false;
        IntoNowhere();
        UnloadGraphics();
        BackToTheContext();
        LoadGraphics();
    }
}
