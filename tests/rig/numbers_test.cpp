#include <gtest/gtest.h>

#include "play.h"

// The numbers are shown in full, however wide: no int is ever cut short.
TEST(Numbers, AreShownInFullAtAnyWidth)
{
    struct Case {
        int x, y, score;
        const char *shownX, *shownY, *shownScore;
    };
    const Case cases[] = {
        {650, 300, 999999999, "650", "300", "999999999"},
        {650, 300, 1000000000, "650", "300", "1000000000"},
        {650, 300, 2147483647, "650", "300", "2147483647"},
        {-2147483647 - 1, 300, 0, "-2147483648", "300", "0"},
        {650, -1000000000, 0, "650", "-1000000000", "0"},
        {1277, 717, 0, "1277", "717", "0"},
    };
    for (const Case &c : cases) {
        const std::vector<FrameView> views = playHolding(0, 1, [c] {
            movX = c.x;
            movY = c.y;
            score = c.score;
        });
        ASSERT_EQ(views.size(), 1u);
        EXPECT_EQ(views[0].x, c.shownX);
        EXPECT_EQ(views[0].y, c.shownY);
        EXPECT_EQ(views[0].score, c.shownScore);
    }
}

TEST(Numbers, AShorterNumberLeavesNoTraceOfALongerOne)
{
    // After a reset the score reads "0", not a 0 over the old digits.
    const std::vector<FrameView> views = playHolding(rig::W, 102, [] { score = 123456; });
    EXPECT_EQ(views[100].score, "123456");
    EXPECT_EQ(views[101].score, "0");
    EXPECT_EQ(views[101].y, "300");
}
