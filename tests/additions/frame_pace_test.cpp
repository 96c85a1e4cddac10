// The frame pacing of Quindle's raylib, without a clock: the deadline each
// frame waits for, given the previous one and when the frame's work ended.
#include <algorithm>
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
    long long work = 2000000;  // each frame's work
    long long slowFrom = -1;   // the first frame at or after then ...
    long long slowWork = 0;    // ... takes this long instead
};

// Runs the game for ten seconds against `display`, each frame's work taking
// `display.work` (the first one from `display.slowFrom` on `slowWork`), and
// returns the animation frame each frame ran at (the last frame run at one is
// the one it shows).
std::vector<long long> runFrames(const Display &display)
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
    std::vector<long long> ranAt;
    AnimationFramePace pace{};
    long long clock = 0, animationFrame = 0;
    bool slowDone = false;
    while (clock < 10 * second) {
        const bool slow = !slowDone && display.slowFrom >= 0 && clock >= display.slowFrom;
        slowDone = slowDone || slow;
        clock += slow ? display.slowWork : display.work;
        if (!AnimationFramePaceRunsNow(&pace, frame)) {
            if (AnimationFramePaceHandsBack(&pace, clock)) clock += ANIMATION_FRAME_REST;
            do
                animationFrame = nextAnimationFrame(clock);
            while (!AnimationFramePaceRunsAt(&pace, animationFrame, frame));
            clock = animationFrame;
        }
        ranAt.push_back(animationFrame);
    }
    return ranAt;
}

long long framesBetween(const std::vector<long long> &ranAt, long long from, long long to)
{
    long long count = 0;
    for (long long time : ranAt)
        count += (time >= from && time < to) ? 1 : 0;
    return count;
}

// The frames run at animation frames from `start` on
std::vector<long long> from(const std::vector<long long> &ranAt, long long start)
{
    std::vector<long long> later;
    for (long long time : ranAt)
        if (time >= start) later.push_back(time);
    return later;
}

// The most frames run at one animation frame
long long mostAtOneAnimationFrame(const std::vector<long long> &ranAt)
{
    long long most = 0, here = 0;
    for (size_t i = 0; i < ranAt.size(); ++i) {
        here = (i > 0 && ranAt[i] == ranAt[i - 1]) ? here + 1 : 1;
        most = std::max(most, here);
    }
    return most;
}

} // namespace

TEST(FramePace, InTheBrowserSixtyFramesASecondOnEveryDisplay)
{
    const Display displays[] = {
        {"24 Hz", second / 24, 0},
        {"30 Hz", second / 30, 0},
        {"30 Hz, timestamps off by up to 2 ms", second / 30, 2000000},
        {"48 Hz", second / 48, 0},
        {"50 Hz", second / 50, 0},
        {"58.4 Hz", second * 10 / 584, 0},
        {"60 Hz", frame, 0},
        {"60 Hz, timestamps off by up to 2 ms", frame, 2000000},
        {"75 Hz", second / 75, 0},
        {"90 Hz", second / 90, 0},
        {"120 Hz", second / 120, 0},
        {"144 Hz, timestamps off by up to 1 ms", second / 144, 1000000},
        {"240 Hz", second / 240, 0},
        {"10 Hz, the slowest kept at 60", second / 10, 0},
    };
    for (const Display &display : displays) {
        const std::vector<long long> ranAt = runFrames(display);
        // As many at one animation frame as the display is slower, rounded up,
        // from the first on: the rest once the game has loaded (half a second
        // in) rushes none after it
        const long long most =
            std::max((display.period + 2 * display.jitter + frame - 1) / frame, 1LL);
        EXPECT_LE(mostAtOneAnimationFrame(ranAt), most) << display.name;
        // 60 a second once anchored, give or take the frames run at the
        // animation frame at either end
        EXPECT_NEAR(static_cast<double>(framesBetween(ranAt, second, 9 * second)), 480.0,
                    static_cast<double>(most))
            << display.name;
        // Never faster than 60 a second over any second, give or take the
        // frames run at the animation frame at either end
        for (long long start = 0; start < 9 * second; start += second / 10)
            EXPECT_LE(framesBetween(ranAt, start, start + second), 60 + most) << display.name;
    }
}

// The display's animation frames (`display` without jitter) at which no frame
// ran: passed, or come while the game was busy.
std::vector<long long> passedAt(const std::vector<long long> &ranAt, long long period)
{
    std::vector<long long> passed;
    for (size_t i = 1; i < ranAt.size(); ++i)
        for (long long at = ranAt[i - 1] + period; at < ranAt[i] - period / 2; at += period)
            if (ranAt[i] - ranAt[i - 1] > period + period / 2) passed.push_back(at);
    return passed;
}

TEST(FramePace, InTheBrowserOneFramePerAnimationFrameOnASixtyHertzDisplay)
{
    // But for the rest once the game has loaded: after the frame half a second
    // after the first, none for the rest's length, and the one after it alone.
    const std::vector<long long> ranAt = runFrames({"60 Hz, jitter", frame, 2000000});
    int skipped = 0;
    for (size_t i = 1; i < ranAt.size(); ++i)
        if (ranAt[i] - ranAt[i - 1] >= frame + 4000001) {
            ++skipped;
            EXPECT_GE(ranAt[i - 1] - ranAt[0], ANIMATION_FRAME_SETTLED)
                << "animation frames were skipped at " << i;
            EXPECT_LT(ranAt[i - 1] - ranAt[0], ANIMATION_FRAME_SETTLED + frame + 4000001)
                << "animation frames were skipped at " << i;
            EXPECT_GE(ranAt[i] - ranAt[i - 1], ANIMATION_FRAME_REST) << i;
            EXPECT_LT(ranAt[i] - ranAt[i - 1], ANIMATION_FRAME_REST + 2 * frame + 4000001) << i;
        }
    EXPECT_EQ(skipped, 1);
    EXPECT_EQ(mostAtOneAnimationFrame(ranAt), 1);
}

TEST(FramePace, InTheBrowserAnAnimationFramePassesAfterALateFrameAndTheGameRestsOnceLoaded)
{
    // The display's animation frames `first` to `last`, `period` apart
    const auto animationFrames = [](long long first, long long last, long long period) {
        std::vector<long long> times;
        for (long long at = first; at <= last; ++at)
            times.push_back(at * period);
        return times;
    };
    // At 60 Hz the first frame runs at the first animation frame, a frame in;
    // the first half a second after it is the 31st, handed back 2 ms after it:
    // the rest of a tenth of a second finds the 32nd to the 37th.
    const std::vector<long long> restOnceLoaded = animationFrames(32, 37, frame);
    // The stall begins at the animation frame at 3 s, the 180th, and ends
    // before the 192nd: the display's animation frames in between find the
    // game busy.
    std::vector<long long> duringTheStall = restOnceLoaded;
    for (long long at : animationFrames(181, 191, frame))
        duringTheStall.push_back(at);
    std::vector<long long> lateFrame = restOnceLoaded;
    lateFrame.insert(lateFrame.end(), {181 * frame, 182 * frame});
    // At 30 Hz the first runs at the first, two frames in, and the 16th is
    // half a second after it: the rest finds the 17th to the 19th.
    const std::vector<long long> restAtThirtyHertz = animationFrames(17, 19, 2 * frame);
    struct PassCase {
        const char *name;
        Display display;
        std::vector<long long> passed;
    } cases[] = {
        {"frames of 2 ms: only the rest after loading", {"60 Hz", frame, 0}, restOnceLoaded},
        {"one frame of 20 ms at 3 s, past the next refresh: the one that finds it busy, and the "
         "next",
         {"60 Hz", frame, 0, -1, -1, 2000000, 3 * second, 20000000},
         lateFrame},
        {"one frame of 15 ms at 3 s, handed back before the next refresh: no more",
         {"60 Hz", frame, 0, -1, -1, 2000000, 3 * second, 15000000},
         restOnceLoaded},
        {"a stall of 200 ms at 3 s: it re-anchors and runs at the first animation frame after",
         {"60 Hz", frame, 0, -1, -1, 2000000, 3 * second, 200000000},
         duringTheStall},
        {"30 Hz, two frames of 3 ms at each: only the rest after loading",
         {"30 Hz", 2 * frame, 0, -1, -1, 3000000},
         restAtThirtyHertz},
        {"30 Hz, two frames of 12 ms at each, too heavy to catch up within one: only the rest",
         {"30 Hz", 2 * frame, 0, -1, -1, 12000000},
         restAtThirtyHertz},
    };
    for (const PassCase &c : cases) {
        const std::vector<long long> ranAt = runFrames(c.display);
        const std::vector<long long> passed = passedAt(ranAt, c.display.period);
        ASSERT_EQ(passed.size(), c.passed.size()) << c.name;
        for (size_t i = 0; i < passed.size(); ++i)
            EXPECT_NEAR(static_cast<double>(passed[i]), static_cast<double>(c.passed[i]), 1000.0)
                << c.name;
        // The frames due by a passed one run at the next: only a stall loses
        // any, the frames due while the game was busy
        const bool stall = c.display.slowWork > ANIMATION_FRAME_MOST_FRAMES * frame;
        const double lost = stall ? static_cast<double>(c.display.slowWork / frame) : 0.0;
        EXPECT_NEAR(static_cast<double>(framesBetween(ranAt, second, 9 * second)), 480.0 - lost,
                    2.0)
            << c.name;
    }
}

TEST(FramePace, InTheBrowserSlowerThanTenAnimationFramesASecondTheGameSlowsDown)
{
    // 8 a second: each animation frame finds seven frames due, one more than
    // it runs, so it re-anchors there and runs one: 8 frames a second, as
    // after a stall, never a burst longer than the most at one animation frame.
    const std::vector<long long> ranAt = runFrames({"8 Hz", second / 8, 0});
    EXPECT_EQ(mostAtOneAnimationFrame(ranAt), 1);
    EXPECT_NEAR(static_cast<double>(framesBetween(ranAt, second, 9 * second)), 64.0, 1.0);
}

TEST(FramePace, InTheBrowserAHiddenTabStopsTheGameWhichGoesOnWithoutCatchingUp)
{
    for (long long period : {frame, second / 30}) {
        const std::vector<long long> ranAt =
            runFrames({"hidden from 3 s to 6 s", period, 0, 3 * second, 6 * second});
        EXPECT_EQ(framesBetween(ranAt, 3 * second, 6 * second), 0) << period;
        // Shown again: 60 a second from there, not the three seconds it missed
        EXPECT_NEAR(static_cast<double>(framesBetween(ranAt, 6 * second, 7 * second)), 60.0, 1.0)
            << period;
        EXPECT_NEAR(static_cast<double>(framesBetween(ranAt, 6 * second, 6 * second + second / 10)),
                    6.0, 1.0)
            << period;
        EXPECT_LE(mostAtOneAnimationFrame(from(ranAt, 6 * second)), period / frame + 1) << period;
    }
}

TEST(FramePace, InTheBrowserFramesDueAtAnAnimationFrame)
{
    const long long d = 1000000000; // the deadline of the frame last run
    struct DueCase {
        const char *name;
        long long time;
        long long expected;
    } cases[] = {
        {"before a quarter frame early: none", d + frame - frame / 4 - 1, 0},
        {"a quarter frame early: the next", d + frame - frame / 4, 1},
        {"on time: the next", d + frame, 1},
        {"two frames on, a little late (30 Hz): two", d + 2 * frame + 100000, 2},
        {"a quarter frame short of the third: three", d + 3 * frame - frame / 4, 3},
        {"five frames on: five", d + 5 * frame, 5},
    };
    for (const DueCase &c : cases)
        EXPECT_EQ(AnimationFramesDue(d, c.time, frame), c.expected) << c.name;

    // Up to the most at one animation frame the frames due run back to back;
    // past it the pace re-anchors to the animation frame and runs one.
    for (long long due = 1; due <= ANIMATION_FRAME_MOST_FRAMES + 2; ++due) {
        AnimationFramePace pace{};
        pace.deadline = d;
        pace.anchored = 1;
        const long long time = d + due * frame;
        ASSERT_TRUE(AnimationFramePaceRunsAt(&pace, time, frame));
        long long ran = 1;
        while (AnimationFramePaceRunsNow(&pace, frame))
            ++ran;
        const bool reanchored = due > ANIMATION_FRAME_MOST_FRAMES;
        EXPECT_EQ(ran, reanchored ? 1 : due) << due << " due";
        EXPECT_EQ(pace.deadline, reanchored ? time : d + due * frame) << due << " due";
        // The next animation frame a frame later has exactly one frame due
        EXPECT_EQ(AnimationFramesDue(pace.deadline, time + frame, frame), 1) << due << " due";
    }
}
