#include <gtest/gtest.h>

#include "rig.h"

namespace {

std::vector<std::string> traceOf(const rig::Run &run)
{
    std::vector<std::string> lines;
    for (const rig::Call &call : run.trace)
        lines.push_back(rig::describe(call));
    return lines;
}

const std::vector<std::string> firstFrame = {
    "BeginDrawing()",
    "ClearBackground({245 245 245 255})",
    "DrawRectangle(650, 300, 50, 50, {0 121 241 255})",
    // Up: W, the up arrow, the first gamepad's d-pad up, its left stick's y
    "IsKeyDown(87)",
    "IsKeyDown(265)",
    "IsGamepadButtonDown(0, 1)",
    "GetGamepadAxisMovement(0, 1)",
    // Down: S, the down arrow, d-pad down, the stick's y
    "IsKeyDown(83)",
    "IsKeyDown(264)",
    "IsGamepadButtonDown(0, 3)",
    "GetGamepadAxisMovement(0, 1)",
    // Left: A, the left arrow, d-pad left, the stick's x
    "IsKeyDown(65)",
    "IsKeyDown(263)",
    "IsGamepadButtonDown(0, 4)",
    "GetGamepadAxisMovement(0, 0)",
    // Right: D, the right arrow, d-pad right, the stick's x
    "IsKeyDown(68)",
    "IsKeyDown(262)",
    "IsGamepadButtonDown(0, 2)",
    "GetGamepadAxisMovement(0, 0)",
    "DrawRectangle(500, 500, 100, 150, {255 109 194 255})",
    "DrawText(\"Score =\", 540, 50, 40, {0 0 0 255})",
    "DrawText(\"0\", 710, 50, 40, {0 0 0 255})",
    "DrawText(\"Xpos =\", 540, 150, 40, {0 0 0 255})",
    "DrawText(\"650\", 710, 150, 40, {0 0 0 255})",
    "DrawText(\"YPos =\", 540, 250, 40, {0 0 0 255})",
    "DrawText(\"300\", 710, 250, 40, {0 0 0 255})",
    "EndDrawing()",
};

} // namespace

TEST(FirstFrame, MakesExactlyTheseCallsAndExitsWithZero)
{
    rig::Options options;
    options.script = rig::hold(0, 1);
    const rig::Run run = rig::runGame(options);

    std::vector<std::string> expected = {
        "InitWindow(1280, 720, \"Quindle\")",
        "IsWindowReady()",
        "SetTargetFPS(60)",
        "WindowShouldClose()",
    };
    expected.insert(expected.end(), firstFrame.begin(), firstFrame.end());
    expected.push_back("WindowShouldClose()");
    expected.push_back("CloseWindow()");

    EXPECT_EQ(traceOf(run), expected);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.frames, 1);
}

TEST(FirstFrame, KeysHeldBeforeTheFirstPollAreNotSeen)
{
    // The script asks for W and A from the start, but frame 0 runs before any
    // input poll: only frame 1 moves.
    rig::Options options;
    options.script = rig::hold(rig::W | rig::A, 2);
    std::vector<std::vector<std::string>> calls;
    std::vector<std::pair<int, int>> ends;
    options.onFrame = [&](const rig::Frame &frame) {
        calls.emplace_back();
        for (const rig::Call &call : frame.calls)
            calls.back().push_back(rig::describe(call));
        ends.emplace_back(movX, movY);
    };
    rig::runGame(options);

    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], firstFrame);
    EXPECT_EQ(ends[0], std::make_pair(650, 300));
    EXPECT_EQ(ends[1], std::make_pair(647, 297));
}

TEST(FirstFrame, EveryFrameMakesTheSameSequenceOfCalls)
{
    rig::Options options;
    options.script = rig::hold(rig::D | rig::S, 400);
    options.keepTrace = false;
    long checked = 0;
    // The input queries stop at the first input that holds a direction, so with
    // D and S held they are fewer; everything else is the first frame's.
    const auto isInput = [](const std::string &fn) {
        return fn == "IsKeyDown" || fn == "IsGamepadButtonDown" || fn == "GetGamepadAxisMovement";
    };
    std::vector<std::string> drawn;
    for (const std::string &call : firstFrame) {
        const std::string fn = call.substr(0, call.find('('));
        if (!isInput(fn)) drawn.push_back(fn);
    }
    options.onFrame = [&](const rig::Frame &frame) {
        std::vector<std::string> calls;
        for (const rig::Call &call : frame.calls)
            if (!isInput(call.fn)) calls.push_back(call.fn);
        EXPECT_EQ(calls, drawn) << "frame " << frame.index;
        ++checked;
    };
    const rig::Run run = rig::runGame(options);
    EXPECT_EQ(checked, 400);
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(run.cutAtFrameLimit);
}
