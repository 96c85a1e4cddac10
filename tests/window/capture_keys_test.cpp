// F12 and Ctrl+F12, raylib's capture keys, in the real game: the files appear
// in the directory the game was started in, are always created new (never
// replacing an earlier file, never written through a link), a recording still
// running at the end is kept, and a capture that cannot be written is one
// warning and no file.
#include <X11/keysym.h>
#include <csignal>
#include <filesystem>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "captures.h"
#include "game.h"
#include "gif.h"
#include "process.h"

namespace {

void record(Game &game, double seconds)
{
    ctrlF12(game);
    sleepFor(seconds);
    ctrlF12(game);
}

Finished quit(Game &game)
{
    game.tap(XK_Escape);
    // The game saves every capture taken before it ends
    const Finished end = game.finish(30);
    EXPECT_TRUE(end.exited && end.status == 0) << end.out;
    return end;
}

// The pictures of a GIF of the game's size that ends at its trailer; -1 if it
// is anything else.
int gifPictures(const std::string &path)
{
    const std::optional<Gif> gif = readGif(path);
    if (!gif || !gif->endsAtItsTrailer || gif->width != 1280 || gif->height != 720) return -1;
    return static_cast<int>(gif->pictures.size());
}

} // namespace

TEST(CaptureKeys, F12SavesTheFrameAsA1280x720Png)
{
    TempDir dir;
    Game game(dir.path());
    const Picture shown = game.capture();
    game.tap(XK_F12);
    const std::string path = dir.path() + "/screenshot000.png";
    const std::optional<Picture> saved = savedPng(path);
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
    const Finished end = quit(game);
    EXPECT_GE(gifPictures(dir.path() + "/screenrec000.gif"), 1);
    EXPECT_EQ(linesWith(end.out, "INFO: SYSTEM: " + recStarted + ": screenrec000.gif").size(), 1u)
        << end.out;
    EXPECT_EQ(linesWith(end.out, "INFO: SYSTEM: " + recSaved).size(), 1u) << end.out;
}

TEST(CaptureKeys, QuickTapsOfF12AndCtrlF12AreNeverLost)
{
    // F12 down for 2 ms, within one frame, alone and with left Ctrl held: each
    // tap is one capture. Each waits for the file of the one before, so no two
    // fall between the same two input polls.
    TempDir dir;
    Game game(dir.path());
    for (const char *picture : {"screenshot000.png", "screenshot001.png"}) {
        game.quickTap({XK_F12});
        EXPECT_TRUE(savedPng(dir.path() + "/" + picture).has_value()) << picture;
    }
    game.press({XK_Control_L});
    game.quickTap({XK_F12});
    thereBy(dir.path() + "/screenrec000.gif");
    sleepFor(0.5);
    game.quickTap({XK_F12});
    game.release({XK_Control_L});
    // Stopped by the second tap, the recording is finished once the pictures
    // taken before it are in the file (a slow encoder, as under
    // ThreadSanitizer, can take seconds), and takes no more pictures.
    const double deadline = now() + 30;
    while (linesWith(game.outSoFar(), "INFO: SYSTEM: " + recSaved).empty()) {
        ASSERT_LT(now(), deadline) << "the second tap did not finish the recording";
        sleepFor(0.05);
    }
    const int pictures = gifPictures(dir.path() + "/screenrec000.gif");
    sleepFor(0.5);
    EXPECT_GE(pictures, 1);
    EXPECT_EQ(gifPictures(dir.path() + "/screenrec000.gif"), pictures);
    const Finished end = quit(game);
    EXPECT_EQ(linesWith(end.out, "INFO: SYSTEM: " + recStarted).size(), 1u) << end.out;
    EXPECT_EQ(linesWith(end.out, "INFO: SYSTEM: " + recSaved).size(), 1u) << end.out;
    EXPECT_EQ(
        filesIn(dir.path()),
        (std::vector<std::string>{"screenrec000.gif", "screenshot000.png", "screenshot001.png"}));
}

namespace {

struct Ending {
    const char *name;
    std::function<void(Game &)> end;
};

void PrintTo(const Ending &ending, std::ostream *os)
{
    *os << ending.name;
}

class RecordingRunningAtTheEnd : public testing::TestWithParam<Ending> {};

} // namespace

TEST_P(RecordingRunningAtTheEnd, IsSavedWhole)
{
    TempDir dir;
    Game game(dir.path());
    ctrlF12(game);
    sleepFor(0.5);
    GetParam().end(game);
    const Finished end = game.finish(10);
    EXPECT_TRUE(end.exited && end.status == 0) << end.out;

    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"screenrec000.gif"});
    EXPECT_GE(gifPictures(dir.path() + "/screenrec000.gif"), 1);
    EXPECT_EQ(linesWith(end.out, "INFO: SYSTEM: " + recSaved).size(), 1u) << end.out;
}

INSTANTIATE_TEST_SUITE_P(
    Endings, RecordingRunningAtTheEnd,
    testing::Values(Ending{"escape", [](Game &game) { game.tap(XK_Escape); }},
                    Ending{"close_request", [](Game &game) { game.requestClose(); }}),
    [](const testing::TestParamInfo<Ending> &p) { return std::string(p.param.name); });

TEST(CaptureKeys, PlantedLinksAreNotWrittenThroughAndTheNextNumberIsUsed)
{
    TempDir dir;
    TempDir elsewhere;
    const std::string shotTarget = elsewhere.path() + "/shot.png";
    const std::string recTarget = elsewhere.path() + "/rec.gif";
    std::filesystem::create_symlink(shotTarget, dir.path() + "/screenshot000.png");
    std::filesystem::create_symlink(recTarget, dir.path() + "/screenrec000.gif");

    Game game(dir.path());
    game.tap(XK_F12);
    record(game, 0.5);
    quit(game);

    EXPECT_TRUE(filesIn(elsewhere.path()).empty()) << "written through a link";
    for (const char *name : {"screenshot000.png", "screenrec000.gif"})
        EXPECT_TRUE(std::filesystem::is_symlink(dir.path() + "/" + name)) << name;
    for (const char *name : {"screenshot001.png", "screenrec001.gif"})
        EXPECT_TRUE(std::filesystem::is_regular_file(
            std::filesystem::symlink_status(dir.path() + "/" + name)))
            << name;
    const std::optional<Picture> shot = readPng(dir.path() + "/screenshot001.png");
    ASSERT_TRUE(shot.has_value());
    EXPECT_EQ(shot->width, 1280);
    EXPECT_GE(gifPictures(dir.path() + "/screenrec001.gif"), 1);
}

namespace {

// How a capture can fail to be written: a folder the game may not write in,
// and writes that fail part of the way (a file size limit stands in for a full
// disk: both make write() fail after some bytes). The limit lies between the
// game's log, which goes to a file here too (about 2.4 KiB), and the smallest
// capture (the first frame's PNG, 2.9 KiB in its few exact colours): a log cut
// short or a capture written whole fails the test, so it says when either moves.
struct WriteFailure {
    const char *name;
    std::function<void(const std::string &dir)> prepare;
    std::function<void()> inChild;
    const char *reason;
};

void PrintTo(const WriteFailure &failure, std::ostream *os)
{
    *os << failure.name;
}

class CaptureThatCannotBeWritten : public testing::TestWithParam<WriteFailure> {};

// Root may write anywhere: the game then runs without root's power to pass
// over file modes (CAP_DAC_OVERRIDE, taken out of the sets it could come back
// from at exec), as root still, so that it can reach its executable wherever
// the build is.
void withoutPowerOverFileModes()
{
    if (geteuid() != 0) return;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct sets[2]{};
    if (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0)
        failInChild("dropping CAP_DAC_OVERRIDE from the bounding set", QUINDLE_EXE, 125);
    if (syscall(SYS_capget, &header, sets) != 0)
        failInChild("reading its capabilities", QUINDLE_EXE, 125);
    sets[0].inheritable &= ~(1u << CAP_DAC_OVERRIDE);
    if (syscall(SYS_capset, &header, sets) != 0)
        failInChild("dropping CAP_DAC_OVERRIDE from the inheritable set", QUINDLE_EXE, 125);
}

} // namespace

TEST_P(CaptureThatCannotBeWritten, IsOneWarningNamingTheFileAndLeavesNoFile)
{
    TempDir dir;
    GetParam().prepare(dir.path());
    Game game(dir.path(), QUINDLE_EXE, GetParam().inChild);
    game.tap(XK_F12);
    // A recording that cannot start, or one still running at the end that
    // cannot be saved. (Apart, so that the game sees F12 go up and down again.)
    sleepFor(0.3);
    ctrlF12(game);
    sleepFor(0.5);
    const Finished end = quit(game);
    // The log is written to a file too: it must be whole for what follows.
    ASSERT_FALSE(linesWith(end.out, "INFO: Window closed successfully").empty()) << end.out;

    EXPECT_TRUE(filesIn(dir.path()).empty()) << end.out;
    const std::vector<std::string> shotWarnings = linesWith(end.out, "screenshot000.png");
    ASSERT_EQ(shotWarnings.size(), 1u) << end.out;
    EXPECT_EQ(shotWarnings[0].rfind("WARNING: ", 0), 0u) << shotWarnings[0];
    EXPECT_NE(shotWarnings[0].find(GetParam().reason), std::string::npos) << shotWarnings[0];
    EXPECT_EQ(linesWith(end.out, shotSaved).size(), 0u) << end.out;

    const std::vector<std::string> recWarnings = linesWith(end.out, "screenrec000.gif");
    EXPECT_EQ(linesWith(end.out, recSaved).size(), 0u) << end.out;
    EXPECT_EQ(linesWith(end.out, "WARNING: ").size(), 2u) << end.out;
    ASSERT_FALSE(recWarnings.empty()) << end.out;
    const std::string &recWarning = recWarnings.back();
    EXPECT_EQ(recWarning.rfind("WARNING: ", 0), 0u) << recWarning;
    EXPECT_NE(recWarning.find(GetParam().reason), std::string::npos) << recWarning;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, CaptureThatCannotBeWritten,
    testing::Values(WriteFailure{"folder_not_writable",
                                 [](const std::string &dir) {
                                     std::filesystem::permissions(dir,
                                                                  std::filesystem::perms(0555));
                                 },
                                 withoutPowerOverFileModes, "Permission denied"},
                    WriteFailure{"write_fails_part_way", [](const std::string &) {},
                                 [] {
                                     std::signal(SIGXFSZ, SIG_IGN);
                                     const rlimit limit{2688, 2688};
                                     setrlimit(RLIMIT_FSIZE, &limit);
                                 },
                                 "File too large"}),
    [](const testing::TestParamInfo<WriteFailure> &p) { return std::string(p.param.name); });

TEST(CaptureKeys, ASecondRunInTheSameDirectoryKeepsTheFirstRunsFiles)
{
    TempDir dir;
    const std::string shot0 = dir.path() + "/screenshot000.png";
    const std::string shot1 = dir.path() + "/screenshot001.png";
    const std::string rec0 = dir.path() + "/screenrec000.gif";
    {
        Game first(dir.path());
        first.tap(XK_F12);
        record(first, 0.5);
        quit(first);
    }
    ASSERT_EQ(filesIn(dir.path()),
              (std::vector<std::string>{"screenrec000.gif", "screenshot000.png"}));
    const std::string firstShot = contents(shot0);
    const std::string firstRec = contents(rec0);
    {
        Game second(dir.path());
        second.press({XK_d}); // a different picture from the first run's
        sleepFor(0.3);
        second.release({XK_d});
        // Once the square is seen moved from its start: a busy machine may have run no frame
        // between the press and the release, and then the tap of F12 can come with them.
        const double deadline = now() + 10;
        while (second.capture().at(650, 310) == squareBlue && now() < deadline)
            sleepFor(0.02);
        second.tap(XK_F12);
        record(second, 0.5);
        quit(second);
    }
    ASSERT_EQ(filesIn(dir.path()),
              (std::vector<std::string>{"screenrec000.gif", "screenrec001.gif", "screenshot000.png",
                                        "screenshot001.png"}));
    EXPECT_EQ(contents(shot0), firstShot);
    EXPECT_EQ(contents(rec0), firstRec);
    EXPECT_NE(contents(shot1), firstShot);
}
