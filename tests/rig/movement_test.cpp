#include <gtest/gtest.h>

#include "play.h"

namespace {

struct MoveCase {
    const char *name;
    unsigned keys;
    int dx;
    int dy;
};

void PrintTo(const MoveCase &c, std::ostream *os)
{
    *os << c.name;
}

class Movement : public testing::TestWithParam<MoveCase> {};

} // namespace

TEST_P(Movement, EachHeldKeyMovesThreePixelsPerFrameAndDrawsTheMoveNextFrame)
{
    const MoveCase c = GetParam();
    const long frames = 30;
    const std::vector<FrameView> views = playHolding(c.keys, frames);
    ASSERT_EQ(views.size(), static_cast<size_t>(frames));

    // Frame 0 sees no key; frame k >= 1 draws the square after k - 1 moves.
    for (long k = 0; k < frames; ++k) {
        const int moves = k == 0 ? 0 : static_cast<int>(k - 1);
        SCOPED_TRACE("frame " + std::to_string(k));
        EXPECT_EQ(views[k].squareX, 650 + moves * c.dx);
        EXPECT_EQ(views[k].squareY, 300 + moves * c.dy);
        EXPECT_EQ(views[k].x, std::to_string(views[k].squareX));
        EXPECT_EQ(views[k].y, std::to_string(views[k].squareY));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Movement,
    testing::Values(MoveCase{"none", 0, 0, 0}, MoveCase{"W", rig::W, 0, -3},
                    MoveCase{"S", rig::S, 0, 3}, MoveCase{"A", rig::A, -3, 0},
                    MoveCase{"D", rig::D, 3, 0}, MoveCase{"WS", rig::W | rig::S, 0, 0},
                    MoveCase{"AD", rig::A | rig::D, 0, 0}, MoveCase{"WA", rig::W | rig::A, -3, -3},
                    MoveCase{"WD", rig::W | rig::D, 3, -3}, MoveCase{"SA", rig::S | rig::A, -3, 3},
                    MoveCase{"SD", rig::S | rig::D, 3, 3},
                    MoveCase{"WSA", rig::W | rig::S | rig::A, -3, 0},
                    MoveCase{"WASD", rig::W | rig::A | rig::S | rig::D, 0, 0}),
    [](const testing::TestParamInfo<MoveCase> &p) { return std::string(p.param.name); });

namespace {

struct EdgeCase {
    const char *name;
    unsigned key;
    int stepsToLeave; // the step whose move takes the corner out of the field
    int lastInside;   // the coordinate after the step before it
    bool alongX;
};

void PrintTo(const EdgeCase &c, std::ostream *os)
{
    *os << c.name;
}

class EdgeReset : public testing::TestWithParam<std::tuple<EdgeCase, int>> {};

} // namespace

TEST_P(EdgeReset, LeavingTheFieldPutsTheSquareBackAndTheScoreToZero)
{
    const EdgeCase c = std::get<0>(GetParam());
    const int scoreBefore = std::get<1>(GetParam());
    const long frames = c.stepsToLeave + 3;
    const std::vector<FrameView> views =
        playHolding(c.key, frames, [scoreBefore] { score = scoreBefore; });

    // Step n happens in frame n.
    const FrameView &lastIn = views[static_cast<size_t>(c.stepsToLeave)];
    const FrameView &back = views[static_cast<size_t>(c.stepsToLeave) + 1];

    // The frame that leaves still draws and shows the last position inside.
    EXPECT_EQ(c.alongX ? lastIn.squareX : lastIn.squareY, c.lastInside);
    EXPECT_EQ(c.alongX ? lastIn.x : lastIn.y, std::to_string(c.lastInside));
    EXPECT_EQ(lastIn.score, std::to_string(scoreBefore));
    EXPECT_EQ(lastIn.endScore, 0);
    EXPECT_EQ(lastIn.endX, 650);
    EXPECT_EQ(lastIn.endY, 300);

    // Up to then nothing reset: the frame before ended at the last inside place.
    const FrameView &before = views[static_cast<size_t>(c.stepsToLeave) - 1];
    EXPECT_EQ(c.alongX ? before.endX : before.endY, c.lastInside);
    EXPECT_EQ(before.endScore, scoreBefore);

    EXPECT_EQ(back.squareX, 650);
    EXPECT_EQ(back.squareY, 300);
    EXPECT_EQ(back.score, "0");
    EXPECT_EQ(back.x, "650");
    EXPECT_EQ(back.y, "300");
    EXPECT_EQ(speed, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, EdgeReset,
    testing::Combine(testing::Values(EdgeCase{"left", rig::A, 217, 2, true},
                                     EdgeCase{"right", rig::D, 210, 1277, true},
                                     EdgeCase{"top", rig::W, 100, 3, false},
                                     EdgeCase{"bottom", rig::S, 140, 717, false}),
                     testing::Values(0, 1, 98765, 2147483647)),
    [](const testing::TestParamInfo<std::tuple<EdgeCase, int>> &p) {
        return std::string(std::get<0>(p.param).name) + "_score" +
               std::to_string(std::get<1>(p.param));
    });

TEST(EdgeReset, ACornerOnColumnZeroOrRowZeroIsOutsideButTheLastColumnAndRowAreIn)
{
    struct Case {
        int x, y;
        bool resets;
    };
    const Case cases[] = {{0, 300, true},  {1, 300, false},   {1279, 300, false}, {1280, 300, true},
                          {650, 0, true},  {650, 1, false},   {650, 719, false},  {650, 720, true},
                          {-5, 300, true}, {650, 9999, true}, {1279, 719, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE("corner " + std::to_string(c.x) + "," + std::to_string(c.y));
        const std::vector<FrameView> views = playHolding(0, 1, [c] {
            movX = c.x;
            movY = c.y;
            score = 7;
        });
        ASSERT_EQ(views.size(), 1u);
        EXPECT_EQ(views[0].endX, c.resets ? 650 : c.x);
        EXPECT_EQ(views[0].endY, c.resets ? 300 : c.y);
        EXPECT_EQ(views[0].endScore, c.resets ? 0 : 7);
    }
}
