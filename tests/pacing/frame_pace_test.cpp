// The frame pacing of Quindle's raylib, without a clock: the deadline each
// frame waits for, given the previous one and when the frame's work ended.
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include "rframepace.h"
}

namespace {

constexpr long long frame = 16666667; // 1/60 s in nanoseconds

struct Case {
    const char *name;
    long long previousDeadline;
    int anchored;
    long long now;
    long long expected;
};

} // namespace

TEST(FramePace, DeadlineOfOneFrame)
{
    const long long d = 1000000000; // the previous frame's deadline
    const Case cases[] = {
        {"first frame: anchored at its end, no wait", 0, 0, 5000, 5000},
        {"work done early: one frame after the last deadline", d, 1, d + 3000000, d + frame},
        {"work done at the deadline", d, 1, d + frame, d + frame},
        {"late by half a frame: stays on the grid, no wait", d, 1, d + frame + frame / 2,
         d + frame},
        {"late by exactly a whole frame: still on the grid", d, 1, d + 2 * frame, d + frame},
        {"late by more than a whole frame: re-anchored to now", d, 1, d + 2 * frame + 1,
         d + 2 * frame + 1},
        {"a long stall: re-anchored to now, no catch-up", d, 1, d + 90 * frame, d + 90 * frame},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FramePaceDeadline(c.previousDeadline, c.anchored, c.now, frame), c.expected)
            << c.name;
}

namespace {

// Runs frames whose work takes `work(i)` after the previous frame's wait ended
// and whose sleep overshoots its deadline by `overshoot(i)`; returns the
// deadlines and, through `waited`, whether each frame slept.
template <typename Work, typename Overshoot>
std::vector<long long> run(int frames, Work work, Overshoot overshoot, std::vector<bool> &waited)
{
    std::vector<long long> deadlines;
    long long clock = 1000000000, deadline = 0;
    int anchored = 0;
    for (int i = 0; i < frames; ++i) {
        clock += work(i);
        deadline = FramePaceDeadline(deadline, anchored, clock, frame);
        anchored = 1;
        waited.push_back(deadline > clock);
        if (deadline > clock) clock = deadline + overshoot(i);
        deadlines.push_back(deadline);
    }
    return deadlines;
}

} // namespace

TEST(FramePace, SleepErrorsNeverAddUp)
{
    // Work of up to 90 % of a frame and sleeps that overshoot by up to 1 ms:
    // after the first frame every deadline lies exactly on the grid.
    std::mt19937 random(7);
    std::uniform_int_distribution<long long> work(0, frame * 9 / 10), late(0, 1000000);
    std::vector<bool> waited;
    const std::vector<long long> deadlines = run(
        100000, [&](int) { return work(random); }, [&](int) { return late(random); }, waited);
    for (size_t i = 1; i < deadlines.size(); ++i)
        ASSERT_EQ(deadlines[i], deadlines[0] + static_cast<long long>(i) * frame) << "frame " << i;
}

TEST(FramePace, AFrameLateByMoreThanAFrameReAnchorsWithoutCatchUpFrames)
{
    // Frame 50 takes three frames of work: the pace goes on from its end, one
    // frame at a time, instead of running the missed frames back to back.
    std::vector<bool> waited;
    const std::vector<long long> deadlines = run(
        100, [](int i) { return i == 50 ? 3 * frame : frame / 4; }, [](int) { return 0LL; },
        waited);
    EXPECT_FALSE(waited[50]);
    for (int i = 51; i < 100; ++i) {
        EXPECT_TRUE(waited[static_cast<size_t>(i)]) << "frame " << i << " rushed";
        EXPECT_EQ(deadlines[static_cast<size_t>(i)] - deadlines[static_cast<size_t>(i) - 1], frame)
            << "frame " << i;
    }
}

TEST(FramePace, AFrameLateByLessThanAFrameKeepsTheGrid)
{
    // Frame 50 overruns by half a frame: it does not wait, the next frame is
    // shorter, and the deadlines stay where they were.
    std::vector<bool> waited;
    const std::vector<long long> deadlines = run(
        100, [](int i) { return i == 50 ? frame * 3 / 2 : frame / 4; }, [](int) { return 0LL; },
        waited);
    EXPECT_FALSE(waited[50]);
    EXPECT_TRUE(waited[51]);
    for (size_t i = 1; i < deadlines.size(); ++i)
        EXPECT_EQ(deadlines[i], deadlines[0] + static_cast<long long>(i) * frame) << "frame " << i;
}

namespace {

constexpr long long second = 1000000000;

// The browser's side: animation frames every `period`, each off by up to
// `jitter` either way, and none while the tab is hidden.
struct Display {
    const char *name;
    long long period;
    long long jitter;
    long long hiddenFrom = -1; // the tab hidden from then ...
    long long hiddenTo = -1;   // ... until then
};

// Runs the game for ten seconds against `display`, each frame's work taking
// 2 ms, and returns when each frame was shown (the animation frame it took).
std::vector<long long> showFrames(const Display &display)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<long long> jitter(-display.jitter, display.jitter);
    long long grid = 0; // the display's next refresh
    // The first animation frame after a request made at `clock`
    auto nextAnimationFrame = [&](long long clock) {
        for (;;) {
            long long time = grid + jitter(random);
            grid += display.period;
            bool hidden = time >= display.hiddenFrom && time < display.hiddenTo;
            if (time > clock && !hidden) return time;
        }
    };
    std::vector<long long> shown;
    long long clock = 0, deadline = 0;
    int anchored = 0;
    while (clock < 10 * second) {
        clock += 2000000;
        const long long due = AnimationFramePaceDeadline(deadline, anchored, clock, frame);
        long long time = 0;
        do
            time = nextAnimationFrame(clock);
        while (!AnimationFrameIsDue(time, due, frame));
        deadline = (due < 0) ? time : due;
        anchored = 1;
        clock = time;
        shown.push_back(time);
    }
    return shown;
}

long long framesBetween(const std::vector<long long> &shown, long long from, long long to)
{
    long long count = 0;
    for (long long time : shown)
        count += (time >= from && time < to) ? 1 : 0;
    return count;
}

} // namespace

TEST(FramePace, InTheBrowserSixtyFramesASecondOnEveryDisplay)
{
    const Display displays[] = {
        {"60 Hz", frame, 0},
        {"60 Hz, timestamps off by up to 2 ms", frame, 2000000},
        {"75 Hz", second / 75, 0},
        {"120 Hz", second / 120, 0},
        {"144 Hz, timestamps off by up to 1 ms", second / 144, 1000000},
        {"240 Hz", second / 240, 0},
    };
    for (const Display &display : displays) {
        const std::vector<long long> shown = showFrames(display);
        // 60 a second once anchored: the first frame shows at the first animation frame
        EXPECT_NEAR(static_cast<double>(framesBetween(shown, second, 9 * second)), 480.0, 1.0)
            << display.name;
        // Never faster than 60 a second over any second
        for (long long from = 0; from < 9 * second; from += second / 10)
            EXPECT_LE(framesBetween(shown, from, from + second), 61) << display.name;
    }
}

TEST(FramePace, InTheBrowserOneFramePerAnimationFrameOnASixtyHertzDisplay)
{
    const std::vector<long long> shown = showFrames({"60 Hz, jitter", frame, 2000000});
    for (size_t i = 1; i < shown.size(); ++i)
        ASSERT_LT(shown[i] - shown[i - 1], frame + 4000001)
            << "an animation frame was skipped at " << i;
}

TEST(FramePace, InTheBrowserAHiddenTabStopsTheGameWhichGoesOnWithoutCatchingUp)
{
    const std::vector<long long> shown =
        showFrames({"60 Hz, hidden from 3 s to 6 s", frame, 0, 3 * second, 6 * second});
    EXPECT_EQ(framesBetween(shown, 3 * second, 6 * second), 0);
    // Shown again: 60 a second from there, not the three seconds it missed
    EXPECT_NEAR(static_cast<double>(framesBetween(shown, 6 * second, 7 * second)), 60.0, 1.0);
    EXPECT_NEAR(static_cast<double>(framesBetween(shown, 6 * second, 6 * second + second / 10)),
                6.0, 1.0);
}
