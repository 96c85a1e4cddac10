// The arrow keys and the first gamepad (its d-pad, and its left stick pushed
// past half of its travel) move the square as W, A, S and D do: 3 pixels a
// frame in a direction however many inputs ask for it, opposite directions
// cancelling whichever inputs give them.
#include <gtest/gtest.h>

#include "play.h"

namespace {

rig::Input keys(unsigned held)
{
    rig::Input input;
    input.keys = held;
    return input;
}

rig::Input pad(unsigned dpad, float stickX = 0, float stickY = 0, unsigned keysHeld = 0)
{
    rig::Input input;
    input.keys = keysHeld;
    input.pad = rig::Pad{true, dpad, stickX, stickY};
    return input;
}

struct InputCase {
    const char *name;
    rig::Input input; // held in every frame from 1 on
    int dx;           // the move of each frame
    int dy;
};

void PrintTo(const InputCase &c, std::ostream *os)
{
    *os << c.name;
}

class EveryInput : public testing::TestWithParam<InputCase> {};

} // namespace

TEST_P(EveryInput, MovesThreePixelsAFrameInEachDirectionAskedFor)
{
    const InputCase c = GetParam();
    const long frames = 20;
    const std::vector<FrameView> views =
        play(frames, [&c](long frame) { return frame >= 1 ? c.input : rig::Input{}; });
    for (long k = 1; k < frames; ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        EXPECT_EQ(views[k].squareX, 650 + static_cast<int>(k - 1) * c.dx);
        EXPECT_EQ(views[k].squareY, 300 + static_cast<int>(k - 1) * c.dy);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, EveryInput,
    testing::Values(
        // Each input alone
        InputCase{"UpArrow", keys(rig::Up), 0, -3}, InputCase{"DownArrow", keys(rig::Down), 0, 3},
        InputCase{"LeftArrow", keys(rig::Left), -3, 0},
        InputCase{"RightArrow", keys(rig::Right), 3, 0}, InputCase{"DpadUp", pad(rig::W), 0, -3},
        InputCase{"DpadDown", pad(rig::S), 0, 3}, InputCase{"DpadLeft", pad(rig::A), -3, 0},
        InputCase{"DpadRight", pad(rig::D), 3, 0}, InputCase{"StickUp", pad(0, 0, -0.8f), 0, -3},
        InputCase{"StickDown", pad(0, 0, 0.8f), 0, 3}, InputCase{"StickLeft", pad(0, -0.8f), -3, 0},
        InputCase{"StickRight", pad(0, 0.8f), 3, 0},
        InputCase{"StickFullyDownRight", pad(0, 1, 1), 3, 3},
        // The stick: at rest, under half and at exactly half nothing; past half a whole step
        InputCase{"StickAtRest", pad(0), 0, 0},
        InputCase{"StickAQuarter", pad(0, 0.25f, -0.25f), 0, 0},
        InputCase{"StickAtHalf", pad(0, 0.5f, 0.5f), 0, 0},
        InputCase{"StickJustPastHalf", pad(0, -0.51f, 0.51f), -3, 3},
        // Two inputs for one direction: still one step
        InputCase{"WAndUp", keys(rig::W | rig::Up), 0, -3},
        InputCase{"DAndDpadRightAndStick", pad(rig::D, 1, 0, rig::D | rig::Right), 3, 0},
        InputCase{"DpadDownAndStickDown", pad(rig::S, 0, 1), 0, 3},
        // Opposite directions cancel, whichever inputs give them
        InputCase{"WAndDownArrow", keys(rig::W | rig::Down), 0, 0},
        InputCase{"LeftArrowAndD", keys(rig::Left | rig::D), 0, 0},
        InputCase{"DpadLeftAndStickRight", pad(rig::A, 1), 0, 0},
        InputCase{"StickUpAndS", pad(0, 0, -1, rig::S), 0, 0},
        InputCase{"AllArrows", keys(rig::Up | rig::Down | rig::Left | rig::Right), 0, 0},
        // A gamepad that is not connected moves nothing, whatever it would say
        InputCase{"DpadOfNoPad", rig::Input{0, false, rig::Pad{false, rig::D | rig::S, 1, 1}}, 0,
                  0}),
    [](const testing::TestParamInfo<InputCase> &p) { return std::string(p.param.name); });

TEST(EveryInput, AGamepadConnectedLaterMovesTheSquareFromTheFrameAfter)
{
    // No gamepad for frames 0 to 9; from frame 10 on one is there, its d-pad
    // held right: the frame that first sees it moves, the next draws the move.
    const std::vector<FrameView> views =
        play(20, [](long frame) { return frame >= 10 ? pad(rig::D) : rig::Input{}; });
    for (long k = 0; k < 20; ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        EXPECT_EQ(views[k].squareX, 650 + (k <= 10 ? 0 : static_cast<int>(k - 10) * 3));
        EXPECT_EQ(views[k].squareY, 300);
    }
}
