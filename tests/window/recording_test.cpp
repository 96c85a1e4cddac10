// A recording in the real game plays back at the speed the game ran, and is
// kept however the game ends: closed by a signal, as closing its window does,
// or killed outright, when its file holds what was written up to then. A
// capture file is whole from the moment it appears.
#include <X11/keysym.h>
#include <csignal>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "captures.h"
#include "game.h"
#include "gif.h"

TEST(Recording, PlaysBackAtTheSpeedTheGameRanAndShowsWhatWasShown)
{
    TempDir dir;
    Game game(dir.path());
    const double started = ctrlF12(game);
    const double fileThere = thereBy(dir.path() + "/screenrec000.gif");
    sleepFor(started + 5.0 - now());
    const double stopped = ctrlF12(game);
    const Picture shown = game.capture();
    game.tap(XK_Escape);
    const Finished end = game.finish(10);
    ASSERT_TRUE(end.exited && end.status == 0) << end.out;

    // The game's few colours are recorded as they are: the last picture is the frame shown,
    // pixel for pixel
    const std::optional<Gif> gif = readGif(dir.path() + "/screenrec000.gif", GifColours::asStored);
    ASSERT_TRUE(gif.has_value());
    EXPECT_TRUE(gif->endsAtItsTrailer);
    expectPlaysFor(*gif, {started, fileThere, stopped, stopped + tapSeconds});
    expectPictures(*gif);
    EXPECT_TRUE(gif->pictures.back().pixels == shown.pixels) << "not the frame shown";
}

namespace {

struct Closing {
    const char *name;
    int signal;
};

void PrintTo(const Closing &closing, std::ostream *os)
{
    *os << closing.name;
}

class ASignalDuringARecording : public testing::TestWithParam<Closing> {};

} // namespace

TEST_P(ASignalDuringARecording, ClosesTheGameAsItsWindowWouldAndTheRecordingIsKept)
{
    if (windowsGame() != nullptr) GTEST_SKIP() << "signals are the POSIX close requests";
    TempDir dir;
    Game game(dir.path());
    const double started = ctrlF12(game);
    const double fileThere = thereBy(dir.path() + "/screenrec000.gif");
    sleepFor(started + 2.0 - now());
    const double signalled = now();
    kill(game.pid(), GetParam().signal);
    const Finished end = game.finish(10);
    const double ended = now();

    EXPECT_TRUE(end.exited && end.status == 0) << "signal " << end.signal << "\n" << end.out;
    EXPECT_EQ(linesWith(end.out, std::string("INFO: SYSTEM: ") + GetParam().name).size(), 1u)
        << end.out;
    EXPECT_EQ(linesWith(end.out, "INFO: SYSTEM: " + recSaved).size(), 1u) << end.out;
    EXPECT_EQ(linesWith(end.out, "INFO: Window closed successfully").size(), 1u) << end.out;
    const std::optional<Gif> gif = readGif(dir.path() + "/screenrec000.gif");
    ASSERT_TRUE(gif.has_value());
    EXPECT_TRUE(gif->endsAtItsTrailer);
    expectPlaysFor(*gif, {started, fileThere, signalled, ended});
    expectPictures(*gif);
}

INSTANTIATE_TEST_SUITE_P(Signals, ASignalDuringARecording,
                         testing::Values(Closing{"SIGTERM", SIGTERM}, Closing{"SIGINT", SIGINT},
                                         Closing{"SIGHUP", SIGHUP}),
                         [](const testing::TestParamInfo<Closing> &p) {
                             return std::string(p.param.name);
                         });

// As a player expects of a program that does not end at the first Ctrl+C.
TEST(Signals, ASecondSignalEndsTheGameAtOnce)
{
    if (windowsGame() != nullptr) GTEST_SKIP() << "signals are the POSIX close requests";
    TempDir dir;
    Game game(dir.path());
    // Both come while the game is stopped. Its threads wake together and may
    // take them in either order: the first is noted as a close request, and
    // the second ends the game at once, by that signal.
    kill(game.pid(), SIGSTOP);
    kill(game.pid(), SIGINT);
    kill(game.pid(), SIGHUP);
    kill(game.pid(), SIGCONT);
    const Finished end = game.finish(10);
    EXPECT_TRUE(end.signal == SIGINT || end.signal == SIGHUP)
        << "ended by signal " << end.signal << "\n"
        << end.out;
}

TEST(Recording, AGameKilledWhileRecordingLeavesAWholeGifOfTheSecondsBeforeTheKill)
{
    TempDir dir;
    Game game(dir.path());
    const double started = ctrlF12(game);
    sleepFor(1.0);
    game.press({XK_d});
    sleepFor(0.5);
    game.release({XK_d});
    sleepFor(1.5);
    const std::optional<Shown> onScreen = readDisplay(game.capture());
    ASSERT_TRUE(onScreen.has_value());
    ASSERT_GT(onScreen->x, 650) << "D moved nothing";
    const double killed = now();
    kill(game.pid(), SIGKILL);
    EXPECT_EQ(game.finish(10).signal, SIGKILL);

    const std::optional<Gif> gif = readGif(dir.path() + "/screenrec000.gif");
    ASSERT_TRUE(gif.has_value()) << "not read to its trailer";
    ASSERT_FALSE(gif->pictures.empty());
    EXPECT_GE(gif->seconds(), killed - started - 1.0) << "not up to about a second before";
    const std::optional<Shown> first = readDisplay(gif->pictures.front());
    const std::optional<Shown> last = readDisplay(gif->pictures.back());
    ASSERT_TRUE(first.has_value() && last.has_value());
    EXPECT_EQ(first->x, 650);
    EXPECT_EQ(last->x, onScreen->x);
    EXPECT_EQ(last->y, onScreen->y);
    EXPECT_EQ(squareMismatch(gif->pictures.back(), last->x, last->y), "");
}

namespace {

struct FirstMoment {
    const char *name;
    std::vector<unsigned long> keys;
    const char *file;
    std::function<bool(const std::string &path)> whole;
};

void PrintTo(const FirstMoment &moment, std::ostream *os)
{
    *os << moment.name;
}

class ACaptureFile : public testing::TestWithParam<FirstMoment> {};

} // namespace

// The game is killed the moment the file is there: what it holds then is all
// a player would ever get.
TEST_P(ACaptureFile, IsWholeFromTheMomentItAppears)
{
    TempDir dir;
    Game game(dir.path());
    const std::string path = dir.path() + "/" + GetParam().file;
    game.press(GetParam().keys);
    thereBy(path);
    kill(game.pid(), SIGKILL);
    game.finish(10);

    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_GT(std::filesystem::file_size(path), 0u);
    EXPECT_TRUE(GetParam().whole(path));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ACaptureFile,
    testing::Values(FirstMoment{"screenshot",
                                {XK_F12},
                                "screenshot000.png",
                                [](const std::string &path) {
                                    const std::optional<Picture> png = readPng(path);
                                    return png && png->width == 1280 && png->height == 720;
                                }},
                    FirstMoment{"recording",
                                {XK_Control_L, XK_F12},
                                "screenrec000.gif",
                                [](const std::string &path) {
                                    const std::optional<Gif> gif = readGif(path);
                                    return gif && gif->endsAtItsTrailer && gif->width == 1280 &&
                                           gif->height == 720;
                                }}),
    [](const testing::TestParamInfo<FirstMoment> &p) { return std::string(p.param.name); });
