// F12 and Ctrl+F12, raylib's capture keys, in the real game: the files appear
// in the directory the game was started in, and never replace earlier ones.
#include <X11/keysym.h>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "game.h"

namespace {

std::string contents(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Waits for a file the game writes; a few frames may pass.
bool appears(const std::string &path)
{
    const double deadline = now() + 10;
    while (!std::filesystem::exists(path)) {
        if (now() > deadline) return false;
        sleepFor(0.05);
    }
    sleepFor(0.2); // let the write finish
    return true;
}

void record(Game &game, double seconds)
{
    game.press({XK_Control_L});
    game.tap(XK_F12);
    game.release({XK_Control_L});
    sleepFor(seconds);
    game.press({XK_Control_L});
    game.tap(XK_F12);
    game.release({XK_Control_L});
}

void quit(Game &game)
{
    game.tap(XK_Escape);
    const Finished end = game.finish(10);
    EXPECT_TRUE(end.exited && end.status == 0) << end.out;
}

} // namespace

TEST(CaptureKeys, F12SavesTheFrameAsA1280x720Png)
{
    TempDir dir;
    Game game(dir.path());
    const Picture shown = game.capture();
    game.tap(XK_F12);
    const std::string path = dir.path() + "/screenshot000.png";
    ASSERT_TRUE(appears(path));
    const std::optional<Picture> saved = readPng(path);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->width, 1280);
    EXPECT_EQ(saved->height, 720);
    EXPECT_TRUE(saved->pixels == shown.pixels) << "the screenshot is not the frame shown";
    quit(game);
}

TEST(CaptureKeys, CtrlF12TwiceRecordsAGif)
{
    TempDir dir;
    Game game(dir.path());
    record(game, 1.0);
    const std::string path = dir.path() + "/screenrec000.gif";
    ASSERT_TRUE(appears(path));
    const std::string gif = contents(path);
    ASSERT_GT(gif.size(), 10u);
    EXPECT_EQ(gif.substr(0, 6), "GIF89a");
    const auto u16 = [&](size_t at) {
        return static_cast<unsigned char>(gif[at]) | static_cast<unsigned char>(gif[at + 1]) << 8;
    };
    EXPECT_EQ(u16(6), 1280);
    EXPECT_EQ(u16(8), 720);
    quit(game);
}

TEST(CaptureKeys, ASecondRunInTheSameDirectoryKeepsTheFirstRunsFiles)
{
    TempDir dir;
    const std::string shot0 = dir.path() + "/screenshot000.png";
    const std::string shot1 = dir.path() + "/screenshot001.png";
    const std::string rec0 = dir.path() + "/screenrec000.gif";
    const std::string rec1 = dir.path() + "/screenrec001.gif";
    {
        Game first(dir.path());
        first.tap(XK_F12);
        ASSERT_TRUE(appears(shot0));
        record(first, 0.5);
        ASSERT_TRUE(appears(rec0));
        quit(first);
    }
    const std::string firstShot = contents(shot0);
    const std::string firstRec = contents(rec0);
    {
        Game second(dir.path());
        second.press({XK_d}); // a different picture from the first run's
        sleepFor(0.3);
        second.release({XK_d});
        second.tap(XK_F12);
        ASSERT_TRUE(appears(shot1));
        record(second, 0.5);
        ASSERT_TRUE(appears(rec1));
        quit(second);
    }
    EXPECT_EQ(contents(shot0), firstShot);
    EXPECT_EQ(contents(rec0), firstRec);
    EXPECT_NE(contents(shot1), firstShot);
}
