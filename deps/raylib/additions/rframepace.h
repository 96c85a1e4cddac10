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

#endif // RFRAMEPACE_H
