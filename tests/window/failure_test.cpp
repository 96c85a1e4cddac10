// The real game, with the real raylib, where no window can be opened; and a
// game that cannot start at all, whose test says why.
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "game.h"
#include "process.h"
#include "x_server.h"

namespace {

struct FailureCase {
    const char *name;
    std::vector<std::string> environment;
    bool withoutOpenGL; // DISPLAY names the test X server without GLX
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
    if (c.withoutOpenGL) c.environment.push_back("DISPLAY=" + displayWithoutOpenGL());
    const Finished run = runProgram(QUINDLE_EXE, c.environment, 10.0);

    ASSERT_FALSE(run.timedOut) << "hung";
    ASSERT_TRUE(run.exited) << "ended by signal " << run.signal << "\n" << run.out << run.err;
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.cause), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("needs an X11 display with OpenGL 1.1 or newer"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    // The library says why on its log, with its level prefix, and got no
    // further than that.
    EXPECT_NE(run.out.find("WARNING: "), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("GL: OpenGL device information"), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Display, WindowFailure,
    testing::Values(
        FailureCase{"unset", {"DISPLAY"}, false, "DISPLAY is not set"},
        // Display 987 has no server on this machine (checked below).
        FailureCase{
            "unreachable", {"DISPLAY=:987"}, false, "the display \":987\" cannot be reached"},
        // No build for an older OpenGL is tried there: none would do.
        FailureCase{"no_opengl", {}, true, "\": it has no OpenGL that Quindle can draw with"}),
    [](const testing::TestParamInfo<FailureCase> &p) { return std::string(p.param.name); });

// Where the older builds should take over but are not there (the game's
// executable copied out of its folder alone), the line names the one missing.
TEST(WindowFailure, WithoutOpenGL33AndWithoutTheOlderBuildsTheLineNamesTheMissingOne)
{
    if (windowsGame() != nullptr || chrootGame() != nullptr)
        GTEST_SKIP() << "the game built here, copied alone";
    TempDir dir;
    const std::string alone = dir.path() + "/quindle";
    std::filesystem::copy_file(QUINDLE_EXE, alone);
    const Finished run =
        runProgram(alone, {"DISPLAY=" + testDisplay(), "MESA_GL_VERSION_OVERRIDE=2.1"}, 10.0);

    ASSERT_FALSE(run.timedOut) << "hung";
    ASSERT_TRUE(run.exited) << "ended by signal " << run.signal << "\n" << run.out << run.err;
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quindle: no window on display \"" + testDisplay() +
                           "\": it has no OpenGL 3.3, and the game's build for OpenGL 2.1, " +
                           dir.path() +
                           "/quindle-gl21, cannot be started (No such file or directory); "
                           "Quindle needs an X11 display with OpenGL 1.1 or newer\n");
}

TEST(WindowFailure, NothingListensOnTheUnreachableDisplay)
{
    struct stat info;
    EXPECT_NE(stat("/tmp/.X11-unix/X987", &info), 0);
}

// A game that cannot even start shows no window, and the test that waited for
// one says why: what failed, and the system's reason.
TEST(GameThatCannotStart, TheTestSaysWhy)
{
    TempDir dir;
    const std::string notExecutable = dir.path() + "/quindle";
    std::ofstream(notExecutable) << "#!/bin/sh\n";
    std::filesystem::permissions(notExecutable, std::filesystem::perms(0644));
    const struct {
        std::string executable, workdir, says;
        int status;
    } cases[] = {
        {dir.path() + "/missing", dir.path(),
         "cannot start " + dir.path() + "/missing: execv: No such file or directory", 127},
        {notExecutable, dir.path(), "cannot start " + notExecutable + ": execv: Permission denied",
         127},
        {QUINDLE_EXE, dir.path() + "/gone",
         std::string("cannot start ") + QUINDLE_EXE + ": changing to the folder " + dir.path() +
             "/gone: No such file or directory",
         126},
    };
    for (const auto &c : cases) {
        try {
            Game game(c.workdir, c.executable);
            ADD_FAILURE() << c.executable << " showed a window";
        } catch (const std::runtime_error &error) {
            const std::string message = error.what();
            EXPECT_EQ(message.rfind("quindle showed no window: it exited with status " +
                                        std::to_string(c.status) + "\n",
                                    0),
                      0u)
                << message;
            EXPECT_NE(message.find(c.says), std::string::npos) << message;
        }
    }
}
