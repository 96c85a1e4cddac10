// Long seeded runs of random key holds, checked frame by frame against the
// rules of play and the invariants that hold between frames.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "play.h"

namespace {

// Small, fully specified generator, so a seed replays the same run anywhere.
struct SplitMix64 {
    std::uint64_t state;
    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    long below(long n) { return static_cast<long>(next() % static_cast<std::uint64_t>(n)); }
};

// Holds a random set of keys for a random number of frames, again and again.
// Long holds reach the edges, short ones wander.
rig::Script randomHolds(std::uint64_t seed)
{
    auto rng = std::make_shared<SplitMix64>(SplitMix64{seed});
    auto keys = std::make_shared<unsigned>(0);
    auto left = std::make_shared<long>(0);
    return [rng, keys, left](long) {
        if (*left == 0) {
            *keys = static_cast<unsigned>(rng->below(16));
            *left = 1 + (rng->below(4) == 0 ? rng->below(400) : rng->below(40));
        }
        --*left;
        return rig::Input{*keys, false, {}};
    };
}

bool onBlock(int x, int y)
{
    return 451 <= x && x <= 599 && 451 <= y && y <= 649;
}

// The rules, stated independently of the game: where the next frame draws the
// square and what the score is at the end of a frame.
struct Expected {
    int x = 650, y = 300, score = 0;
    bool hit = false;

    void frame(unsigned keys)
    {
        const int dx = ((keys & rig::D) ? 3 : 0) - ((keys & rig::A) ? 3 : 0);
        const int dy = ((keys & rig::S) ? 3 : 0) - ((keys & rig::W) ? 3 : 0);
        x += dx;
        y += dy;
        if (x < 1 || x > 1279 || y < 1 || y > 719) {
            x = 650;
            y = 300;
            score = 0;
        }
        if (hit) ++score;
        hit = onBlock(x, y);
    }
};

std::uint64_t seedBase()
{
    const char *text = std::getenv("QUINDLE_SEED");
    return text != nullptr ? std::strtoull(text, nullptr, 0) : 20261215;
}

} // namespace

TEST(RandomPlay, AMillionFramesKeepTheRulesAndTheInvariants)
{
    const int runs = 10;
    const long framesPerRun = 100000;
    long onBlockFrames = 0, resets = 0;

    for (int run = 0; run < runs; ++run) {
        const std::uint64_t seed = seedBase() + static_cast<std::uint64_t>(run);
        const std::string replay = "seed " + std::to_string(seed) +
                                   " (QUINDLE_SEED=" + std::to_string(seedBase()) + ", run " +
                                   std::to_string(run) + ")";
        rig::Script script = randomHolds(seed);
        unsigned keysSeen = 0; // frame 0 sees none
        Expected expected;
        long failures = 0;

        rig::Options options;
        options.keepTrace = false;
        options.frameLimit = framesPerRun;
        options.script = [&](long frame) {
            const rig::Input input = script(frame);
            keysSeen = input.keys;
            return input;
        };
        options.onFrame = [&](const rig::Frame &frame) {
            const FrameView view = viewOf(frame);
            const Expected atStart = expected;
            expected.frame(keysSeen);
            if (atStart.score != 0 && expected.score == 0) ++resets;
            if (atStart.hit) ++onBlockFrames;

            const bool ok =
                view.squareX == atStart.x && view.squareY == atStart.y &&
                view.x == std::to_string(atStart.x) && view.y == std::to_string(atStart.y) &&
                view.score == std::to_string(atStart.score) && movX == expected.x &&
                movY == expected.y && score == expected.score && hit == expected.hit && 1 <= movX &&
                movX <= 1279 && 1 <= movY && movY <= 719 && movX % 3 == 2 && movY % 3 == 0 &&
                speed == 3 && score >= 0 && hit == onBlock(movX, movY) &&
                xPos == std::to_string(atStart.x) && yPos == std::to_string(atStart.y) &&
                scoreText == std::to_string(atStart.score);
            if (!ok && failures++ < 5)
                ADD_FAILURE() << replay << ", frame " << frame.index << ": drew (" << view.squareX
                              << "," << view.squareY << ") showing " << view.score << "/" << view.x
                              << "/" << view.y << ", ended at (" << movX << "," << movY
                              << ") score " << score << " hit " << hit << "; expected ("
                              << atStart.x << "," << atStart.y << ") showing " << atStart.score
                              << ", ending at (" << expected.x << "," << expected.y << ") score "
                              << expected.score << " hit " << expected.hit;
        };
        const rig::Run result = rig::runGame(options);
        EXPECT_TRUE(result.cutAtFrameLimit) << replay;
        EXPECT_EQ(result.frames, framesPerRun) << replay;
        EXPECT_EQ(failures, 0) << replay;
    }

    // The runs must actually exercise the block and the edges.
    EXPECT_GT(onBlockFrames, 1000);
    EXPECT_GT(resets, 10);
}
