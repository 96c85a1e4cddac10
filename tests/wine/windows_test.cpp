// What only the Windows build does, tested under Wine when QUINDLE_WINDOWS_EXE
// names it (tests/wine/windows_test.sh); skipped otherwise.
#include <gtest/gtest.h>

#include <csignal>

#include "captures.h"
#include "game.h"
#include "gif.h"
#include "x_server.h"

// After gtest: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

// On a display without GLX, Wine's WGL has no OpenGL to give: none of the
// game's builds can draw, and it says so.
TEST(OnWindows, WithoutAnyOpenGLAMessageBoxSaysSoAndTheGameEndsWithStatusOne)
{
    if (windowsGame() == nullptr) GTEST_SKIP() << "QUINDLE_WINDOWS_EXE is not set";
    TempDir dir;
    Process game = startGame(QUINDLE_EXE, {"DISPLAY=" + displayWithoutOpenGL()}, dir.path());
    Display *display = XOpenDisplay(displayWithoutOpenGL().c_str());
    ASSERT_NE(display, nullptr);

    // A GUI program has no console: the game waits on a message box titled
    // Quindle until the player dismisses it.
    unsigned long box = 0;
    const double deadline = now() + 30;
    while (box == 0 && now() < deadline && game.running()) {
        sleepFor(0.1);
        box = findWindowOf(display, game.pid());
    }
    ASSERT_NE(box, 0u) << "no message box";
    char *name = nullptr;
    XFetchName(display, box, &name);
    EXPECT_STREQ(name, "Quindle");
    if (name != nullptr) XFree(name);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, box, &attributes);
    EXPECT_LT(attributes.width, 1280) << "the game's own window, not a message box";
    sleepFor(1.0);
    EXPECT_TRUE(game.running()) << "ended without waiting for the player";

    XSetInputFocus(display, box, RevertToPointerRoot, CurrentTime);
    const unsigned int enter = XKeysymToKeycode(display, XK_Return);
    XTestFakeKeyEvent(display, enter, True, CurrentTime);
    XTestFakeKeyEvent(display, enter, False, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);

    const Finished end = game.finish(15);
    EXPECT_FALSE(end.timedOut) << "the message box did not end the game";
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.status, 1);
    // One line, ended as Windows ends lines in text mode.
    EXPECT_EQ(end.err, "quindle: no window: the graphics driver has no OpenGL that it can draw "
                       "with. Quindle needs a graphics driver with OpenGL 1.1 or newer.\r\n");
    EXPECT_NE(end.out.find("WARNING: "), std::string::npos) << end.out;
}

TEST(OnWindows, FramesArePacedByDeadlinesOnAHighResolutionTimer)
{
    if (windowsGame() == nullptr) GTEST_SKIP() << "QUINDLE_WINDOWS_EXE is not set";
    TempDir dir;
    Game game(dir.path());
    sleepFor(0.5);
    game.tap(XK_Escape);
    const Finished end = game.finish(10);
    EXPECT_EQ(end.status, 0);
    EXPECT_NE(end.out.find("INFO: TIMER: Frame pacing by absolute deadlines "
                           "(high-resolution waitable timer)"),
              std::string::npos)
        << end.out;
}

// Once every window has answered that the session ends, the system may end
// the process before the game leaves by itself: Wine's wineboot ends it at once
// if it is still there (TerminateProcess, which Wine carries out with SIGKILL),
// as Windows may. So how it ends is the system's choice; what the player gets
// is not: the recording saved whole, with its pictures up to the session's end,
// and the log saying so, before the game answers.
TEST(OnWindows, TheSessionsEndDuringARecordingSavesIt)
{
    if (windowsGame() == nullptr) GTEST_SKIP() << "QUINDLE_WINDOWS_EXE is not set";
    TempDir dir;
    Game game(dir.path());
    const double started = ctrlF12(game);
    const double fileThere = thereBy(dir.path() + "/screenrec000.gif");
    sleepFor(started + 2.0 - now());
    const double asked = now();
    Process session("/usr/bin/wine", {"wineboot", "--end-session"},
                    {"DISPLAY=" + testDisplay(), "WINEDEBUG=-all"});
    const Finished end = game.finish(30);
    const double ended = now();
    EXPECT_TRUE(session.finish(30).exited);

    EXPECT_FALSE(end.timedOut) << end.out;
    EXPECT_TRUE((end.exited && end.status == 0) || end.signal == SIGKILL)
        << "signal " << end.signal << ", status " << end.status << "\n"
        << end.out;
    EXPECT_EQ(linesWith(end.out, "INFO: SYSTEM: " + recSaved).size(), 1u) << end.out;
    const std::optional<Gif> gif = readGif(dir.path() + "/screenrec000.gif");
    ASSERT_TRUE(gif.has_value());
    EXPECT_TRUE(gif->endsAtItsTrailer);
    EXPECT_EQ(gif->width, 1280);
    expectPlaysFor(*gif, {started, fileThere, asked, ended});
}
