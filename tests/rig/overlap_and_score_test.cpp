#include <gtest/gtest.h>

#include "play.h"

TEST(Overlap, OnlySharedPixelsCountNotTouchingEdges)
{
    struct Case {
        int x, y;
        bool hit;
    };
    // The block covers columns 500..599 and rows 500..649; the square 50x50.
    const Case cases[] = {
        {450, 500, false}, {451, 500, true},  {599, 500, true},  {600, 500, false},
        {500, 450, false}, {500, 451, true},  {500, 649, true},  {500, 650, false},
        {451, 451, true},  {599, 649, true},  {450, 450, false}, {600, 650, false},
        {450, 649, false}, {599, 650, false}, {500, 300, false}, {300, 500, false},
        {650, 300, false}, {452, 453, true},  {599, 648, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("corner " + std::to_string(c.x) + "," + std::to_string(c.y));
        const std::vector<FrameView> views = playHolding(0, 3, [c] {
            movX = c.x;
            movY = c.y;
        });
        ASSERT_EQ(views.size(), 3u);
        EXPECT_EQ(views[0].endHit, c.hit);
        EXPECT_EQ(views[0].endScore, 0) << "the first frame finds hit false";
        EXPECT_EQ(views[1].endScore, c.hit ? 1 : 0);
        EXPECT_EQ(views[2].score, c.hit ? "1" : "0");
    }
}

TEST(Overlap, BlockAppliesTheSameStrictTestToAnyArguments)
{
    struct Case {
        int squareX, squareY, x, y, width, height;
        bool hit;
    };
    const Case cases[] = {
        {0, 0, 49, 49, 1, 1, true},       {0, 0, 50, 0, 10, 10, false},
        {0, 0, -10, -10, 11, 11, true},   {0, 0, -10, -10, 10, 10, false},
        {20, 20, 30, 30, 0, 0, true},     {20, 20, 70, 30, 0, 0, false},
        {20, 20, 0, 0, 1000, 1000, true},
    };
    for (const Case &c : cases) {
        movX = c.squareX;
        movY = c.squareY;
        hit = !c.hit;
        block(c.x, c.y, c.width, c.height);
        EXPECT_EQ(hit, c.hit) << "square " << c.squareX << "," << c.squareY << " block " << c.x
                              << "," << c.y << " " << c.width << "x" << c.height;
    }
}

TEST(Score, RisesTheFrameAfterTheMoveOntoTheBlockShowsAFrameLaterAndResetsOffTheField)
{
    // A for 17 frames takes x from 650 to 599; then S walks down over the block
    // (y 453 after frame 68 up to 648, off at 651 after frame 134) and out of
    // the field at the bottom (step 140 down, in frame 157).
    const std::vector<FrameView> views = play(160, [](long frame) {
        return rig::Input{frame <= 17 ? rig::A : rig::S, false, {}};
    });
    const size_t onto = 68, off = 134, out = 157;

    EXPECT_FALSE(views[onto - 1].endHit);
    EXPECT_TRUE(views[onto].endHit);
    EXPECT_EQ(views[onto].endX, 599);
    EXPECT_EQ(views[onto].endY, 453);
    EXPECT_EQ(views[onto].endScore, 0) << "the move onto the block counts nothing yet";
    EXPECT_EQ(views[onto + 1].endScore, 1) << "the frame drawing the square on the block counts";
    EXPECT_EQ(views[onto + 1].score, "0");
    EXPECT_EQ(views[onto + 2].score, "1");

    for (size_t f = onto + 1; f <= off; ++f)
        EXPECT_EQ(views[f].endScore, views[f - 1].endScore + 1) << "frame " << f;

    EXPECT_FALSE(views[off].endHit) << "the move off the block clears hit";
    EXPECT_EQ(views[off].endScore, static_cast<int>(off - onto)) << "but its frame still counts";
    for (size_t f = off + 1; f < out; ++f)
        EXPECT_EQ(views[f].endScore, views[off].endScore) << "frame " << f;

    EXPECT_EQ(views[out].squareY, 717);
    EXPECT_EQ(views[out].score, std::to_string(off - onto));
    EXPECT_EQ(views[out].endScore, 0);
    EXPECT_EQ(views[out + 1].score, "0");
    EXPECT_EQ(views[out + 1].squareX, 650);
    EXPECT_EQ(views[out + 1].squareY, 300);
}

TEST(Score, StopsAtTheLargestIntInsteadOfWrapping)
{
    const std::vector<FrameView> views = playHolding(0, 6, [] {
        movX = 500;
        movY = 500;
        score = 2147483647 - 2;
    });
    const char *shown[] = {"2147483645", "2147483645", "2147483646",
                           "2147483647", "2147483647", "2147483647"};
    for (size_t f = 0; f < views.size(); ++f) {
        EXPECT_EQ(views[f].score, shown[f]) << "frame " << f;
        EXPECT_GE(views[f].endScore, 0) << "frame " << f;
    }
    EXPECT_EQ(views.back().endScore, 2147483647);
}

TEST(Score, AResetComesBeforeTheCountOfTheSameFrame)
{
    // Not reachable in play (the block is far from the edges), but the order
    // is the rule: reset to 0, then count the overlap found last frame.
    movX = 0;
    movY = 300;
    score = 5;
    hit = true;
    character();
    EXPECT_EQ(score, 1);
    EXPECT_EQ(movX, 650);
    EXPECT_EQ(movY, 300);
}
