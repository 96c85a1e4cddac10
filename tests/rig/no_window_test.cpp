#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "rig.h"

namespace {

struct DisplayCase {
    const char *display; // nullptr: unset
    const char *cause;
};

void PrintTo(const DisplayCase &c, std::ostream *os)
{
    *os << "DISPLAY " << (c.display != nullptr ? '"' + std::string(c.display) + '"' : "unset");
}

class NoWindow : public testing::TestWithParam<DisplayCase> {};

} // namespace

TEST_P(NoWindow, ExitsWithStatusOneAndOneClearLineWithoutDrawing)
{
    const DisplayCase c = GetParam();
    const char *saved = std::getenv("DISPLAY");
    const std::string savedDisplay = saved != nullptr ? saved : "";
    if (c.display != nullptr)
        setenv("DISPLAY", c.display, 1);
    else
        unsetenv("DISPLAY");

    rig::Options options;
    options.script = rig::hold(0, 5);
    options.windowOpens = false;
    testing::internal::CaptureStderr();
    const rig::Run run = rig::runGame(options);
    const std::string err = testing::internal::GetCapturedStderr();

    if (saved != nullptr)
        setenv("DISPLAY", savedDisplay.c_str(), 1);
    else
        unsetenv("DISPLAY");

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.frames, 0);
    ASSERT_EQ(run.trace.size(), 2u);
    EXPECT_EQ(rig::describe(run.trace[0]), "InitWindow(1280, 720, \"Quindle\")");
    EXPECT_EQ(rig::describe(run.trace[1]), "IsWindowReady()");

    EXPECT_NE(err.find(c.cause), std::string::npos) << err;
    EXPECT_NE(err.find("needs an X11 display with OpenGL 1.1 or newer"), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
}

INSTANTIATE_TEST_SUITE_P(Display, NoWindow,
                         testing::Values(DisplayCase{nullptr, "DISPLAY is not set"},
                                         DisplayCase{"", "DISPLAY is not set"},
                                         DisplayCase{":987",
                                                     "the display \":987\" cannot be reached"}),
                         [](const testing::TestParamInfo<DisplayCase> &p) {
                             return p.param.display == nullptr   ? std::string("unset")
                                    : p.param.display[0] == '\0' ? std::string("empty")
                                                                 : std::string("set");
                         });
