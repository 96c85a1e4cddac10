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

// In the browser a frame shows only at one of the browser's animation frames, so a frame waits
// for the first animation frame due by its deadline. Their timestamps jitter by a little, so one a
// quarter frame early still counts. The deadlines keep to the animation frames' own clock: when
// (re-)anchored, the time of the animation frame the frame showed at becomes its deadline.

// The deadline of the frame ending at `now`, or -1 when it re-anchors (the first frame, or late
// by more than a whole frame: after a stall or a hidden tab) and shows at the next animation frame
static inline long long AnimationFramePaceDeadline(long long previousDeadline, int anchored,
                                                   long long now, long long target)
{
    long long deadline = previousDeadline + target;
    return (!anchored || (now - deadline > target)) ? -1 : deadline;
}

// Whether the animation frame at `time` is the one the frame due at `deadline` shows at
static inline int AnimationFrameIsDue(long long time, long long deadline, long long target)
{
    return (deadline < 0) || (time >= deadline - target / 4);
}

#endif // RFRAMEPACE_H
