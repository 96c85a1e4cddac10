// The real game, with the real raylib, where no window can be opened.
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "process.h"
#include "x_server.h"

namespace {

struct FailureCase {
    const char *name;
    std::vector<std::string> environment;
    bool onTestServer; // DISPLAY names the test X server
    const char *cause;
};

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class WindowFailure : public testing::TestWithParam<FailureCase> {};

} // namespace

TEST_P(WindowFailure, EndsWithinSecondsWithStatusOneAndAClearMessage)
{
    FailureCase c = GetParam();
    if (c.onTestServer) c.environment.push_back("DISPLAY=" + testDisplay());
    const Finished run = runProgram(QUINDLE_EXE, c.environment, 10.0);

    ASSERT_FALSE(run.timedOut) << "hung";
    ASSERT_TRUE(run.exited) << "ended by signal " << run.signal << "\n" << run.out << run.err;
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.cause), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("needs an X11 display with OpenGL 3.3"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    // The library says why on its log, with its level prefix, and got no
    // further than that.
    EXPECT_NE(run.out.find("WARNING: "), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("GL: OpenGL device information"), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Display, WindowFailure,
    testing::Values(FailureCase{"unset", {"DISPLAY"}, false, "DISPLAY is not set"},
                    // Display 987 has no server on this machine (checked below).
                    FailureCase{"unreachable", {"DISPLAY=:987"}, false, "on display \":987\""},
                    FailureCase{"no_opengl_3_3",
                                {"MESA_GL_VERSION_OVERRIDE=2.1"},
                                true,
                                "no window on display \":"}),
    [](const testing::TestParamInfo<FailureCase> &p) { return std::string(p.param.name); });

TEST(WindowFailure, NothingListensOnTheUnreachableDisplay)
{
    struct stat info;
    EXPECT_NE(stat("/tmp/.X11-unix/X987", &info), 0);
}
