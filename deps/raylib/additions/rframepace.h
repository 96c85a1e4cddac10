// rframepace - frame pacing by absolute deadlines
//
// Each frame waits for a deadline that advances by exactly the target frame time, so the
// errors of each sleep never add up and the pace holds on average to the nanosecond. A frame
// that runs late by more than a whole frame re-anchors the deadlines to now instead of
// rushing catch-up frames; one late by less keeps the grid (its next frame is shorter).
//
// Pure arithmetic on nanoseconds of a monotonic clock, kept apart so it can be tested
// without a clock.

#ifndef RFRAMEPACE_H
#define RFRAMEPACE_H

// The deadline the frame ending at `now` waits for: the previous frame's deadline plus one
// target frame time, or `now` itself (no wait) when not anchored yet or late by more than a
// whole frame. A deadline not later than `now` means no wait.
static inline long long FramePaceDeadline(long long previousDeadline, int anchored, long long now,
                                          long long target)
{
    long long deadline = previousDeadline + target;
    if (!anchored || (now - deadline > target)) deadline = now;
    return deadline;
}

// In the browser a frame shows only at one of the browser's animation frames. The frames keep to
// the animation frames' own clock: when (re-)anchored, the time of the animation frame the frame
// runs at becomes its deadline, and each frame after it is due one target frame time later. Their
// timestamps jitter by a little, so an animation frame a quarter frame early still counts.
//
// Where the display gives animation frames slower than the deadlines come (30 Hz, 48 Hz, a busy
// engine), the game runs every frame due by the animation frame before it hands control back: each
// a whole frame, of which the browser shows the last, so the game keeps real time as on a desktop
// whose display is slower than 60 Hz. At most ANIMATION_FRAME_MOST_FRAMES run at one animation
// frame, a tenth of a second of the game (a browser giving ~20 animation frames a second leaves
// that long between two now and then); more due than that (a stall, a hidden tab shown again)
// re-anchors instead of catching up.

#define ANIMATION_FRAME_MOST_FRAMES 6

// Chromium's compositor, once one of the page's frames came late (a long frame, a busy moment),
// goes on showing each frame a refresh later than it can, drawing the frame before while the new
// one waits, until an animation frame passes without a new frame. So after frames that handed
// control back after the next refresh had begun (more than an interval after their animation
// frame), the next animation frame runs no frame: the frames due run at the one after it, and from
// then on each is shown at the first refresh it can. The frames run after a passed animation frame
// are not judged so (they are two intervals' worth), nor does a stall pass one: more frames due
// than run at once re-anchor and run at once. Only a light game passes one, whose frames at an
// animation frame took at most a quarter of an interval: a heavy one would not catch up within the
// next.
//
// Loading leaves Chromium so, and where its display compositor's own drawing and swap are slow (a
// software GPU) it leaves that in a second such state: it draws at each refresh before the page's
// frame has come, so every frame shows a refresh late, and a passed animation frame does not end
// it. Asking for no animation frame at all for a while ends both. So once the page has loaded,
// half a second after the first frame, the game rests for ANIMATION_FRAME_REST before it asks for
// the next animation frame, and starts afresh at it, as after a hidden tab: no frames are rushed
// to catch up.

#define ANIMATION_FRAME_SETTLED 500000000LL // nanoseconds
#define ANIMATION_FRAME_REST 100000000LL    // nanoseconds

typedef struct AnimationFramePace {
    long long deadline; // the deadline of the frame the game runs
    int anchored;
    int dueHere;        // frames still due at the animation frame the game is at
    long long start;    // the animation frame the first frame ran at
    long long last;     // the animation frame the game is at
    long long interval; // between that one and the one before
    int rested;         // the rest after loading is over
    int passNext;       // the next animation frame runs no frame
    int passed;         // an animation frame was passed since the game last handed back
    long long work;     // how long the frames at the animation frame before took
} AnimationFramePace;

// The frames due by the animation frame at `time` after the one due at `deadline`
static inline long long AnimationFramesDue(long long deadline, long long time, long long target)
{
    long long late = time - deadline + target / 4;
    return (late < target) ? 0 : late / target;
}

// Whether the next frame is due at the animation frame the game is at, and runs at once
static inline int AnimationFramePaceRunsNow(AnimationFramePace *pace, long long target)
{
    if (!pace->anchored || pace->dueHere == 0) return 0;
    pace->dueHere--;
    pace->deadline += target;
    return 1;
}

// Whether the next frame runs at the animation frame at `time`: the first one, the first due by
// its deadline, or after a stall the next one, anchoring the pace there
static inline int AnimationFramePaceRunsAt(AnimationFramePace *pace, long long time,
                                           long long target)
{
    if (pace->anchored) pace->interval = time - pace->last;
    pace->last = time;
    long long due = pace->anchored ? AnimationFramesDue(pace->deadline, time, target) : 1;
    int pass = pace->passNext && due != 0 && due <= ANIMATION_FRAME_MOST_FRAMES;
    pace->passNext = 0;
    if (due == 0 || pass) {
        pace->passed = pace->passed || pass;
        return 0;
    }
    if (!pace->anchored || due > ANIMATION_FRAME_MOST_FRAMES) {
        if (!pace->anchored) pace->start = time;
        pace->deadline = time;
        pace->anchored = 1;
        pace->dueHere = 0;
        return 1;
    }
    pace->deadline += target;
    pace->dueHere = (int)due - 1;
    return 1;
}

// The game hands control back to the browser at `now`, after the frames it ran at the animation
// frame it is at: whether the next animation frame runs none, and whether the game rests first
// (returns 1), after which it starts afresh
static inline int AnimationFramePaceHandsBack(AnimationFramePace *pace, long long now)
{
    if (!pace->anchored) return 0;
    long long work = now - pace->last;
    int light = pace->interval > 0 && pace->work <= pace->interval / 4;
    if (light && !pace->passed && work > pace->interval) pace->passNext = 1;
    pace->passed = 0;
    pace->work = work;
    if (pace->rested || pace->last - pace->start < ANIMATION_FRAME_SETTLED) return 0;
    pace->rested = 1;
    pace->anchored = 0;
    pace->passNext = 0;
    return 1;
}

#endif // RFRAMEPACE_H
