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
    "IsKeyDown(87)",
    "IsKeyDown(83)",
    "IsKeyDown(65)",
    "IsKeyDown(68)",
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
    options.onFrame = [&checked](const rig::Frame &frame) {
        ASSERT_EQ(frame.calls.size(), firstFrame.size()) << "frame " << frame.index;
        for (size_t i = 0; i < frame.calls.size(); ++i) {
            const std::string expected = firstFrame[i].substr(0, firstFrame[i].find('('));
            EXPECT_EQ(frame.calls[i].fn, expected) << "frame " << frame.index << " call " << i;
        }
        ++checked;
    };
    const rig::Run run = rig::runGame(options);
    EXPECT_EQ(checked, 400);
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(run.cutAtFrameLimit);
}
