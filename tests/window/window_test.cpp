// The real game in a real X11 window with real OpenGL, driven by XTest key
// events and judged by the pixels it shows. Key holds sent from outside are
// not frame-exact: what is exact is asserted exactly, the rest is bounded by
// the time that passed.
#include <X11/keysym.h>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <utility>

#include <gtest/gtest.h>

#include "captures.h"
#include "game.h"
#include "x_server.h"

namespace {

constexpr double framesPerSecond = 60;

// What one capture shows, checked for the rules that hold in every frame.
struct Shot {
    double time = 0;
    Shown shown;
};

Shot look(Game &game)
{
    Shot shot;
    shot.time = now();
    const Picture picture = game.capture();
    const std::optional<Shown> shown = readDisplay(picture);
    if (!shown) {
        ADD_FAILURE() << "the score display is unreadable";
        writePng("unreadable.png", picture);
        return shot;
    }
    shot.shown = *shown;
    const std::string mismatch = squareMismatch(picture, shown->x, shown->y);
    EXPECT_EQ(mismatch, "") << "shown (" << shown->x << "," << shown->y << ")";
    EXPECT_EQ((shown->x - 650) % 3, 0) << shown->x;
    EXPECT_EQ((shown->y - 300) % 3, 0) << shown->y;
    EXPECT_TRUE(1 <= shown->x && shown->x <= 1279 && 1 <= shown->y && shown->y <= 719)
        << "(" << shown->x << "," << shown->y << ")";
    return shot;
}

// Holds the keys and looks until `done` says so or `seconds` pass; returns
// every look, the first one taken before the keys went down.
std::vector<Shot> holdWhile(Game &game, std::vector<unsigned long> keys, double seconds,
                            const std::function<bool(const Shot &)> &done = {})
{
    std::vector<Shot> shots{look(game)};
    game.press(keys);
    const double end = now() + seconds;
    while (now() < end) {
        shots.push_back(look(game));
        if (done && done(shots.back())) break;
    }
    game.release(keys);
    return shots;
}

// The game settles within a few frames of a key release.
Shot settled(Game &game)
{
    sleepFor(0.15);
    Shot before = look(game);
    sleepFor(0.15);
    Shot after = look(game);
    EXPECT_EQ(before.shown.x, after.shown.x);
    EXPECT_EQ(before.shown.y, after.shown.y);
    return after;
}

// At most one step of 3 per frame of wall time (and a frame of slack at each end).
int mostSteps(double seconds)
{
    return static_cast<int>(seconds * framesPerSecond) + 2;
}

// What the game shows at its start: score 0, the square at (650, 300).
const Shown theStart{0, 650, 300};

// A key and the way it moves the square.
struct Heading {
    const char *name;
    unsigned long key;
    int dx, dy;
};

// Holds the key from `from` until a look sees the square jump back against its
// heading: out through the edge ahead and back at the start, with the score at
// 0. Still held, the key moves it on from the start for the frames until that
// look: at most those drawn since the look before it began, however slow the
// looks are.
void expectOutAndBackToTheStart(Game &game, const Heading &heading, Shown from)
{
    const auto along = [&](const Shown &a, const Shown &b) {
        return (b.x - a.x) * heading.dx + (b.y - a.y) * heading.dy;
    };
    std::vector<double> lookEnds;
    Shown previous = from;
    const std::vector<Shot> shots = holdWhile(game, {heading.key}, 10, [&](const Shot &s) {
        lookEnds.push_back(now());
        const bool jumpedBack = along(previous, s.shown) < 0;
        previous = s.shown;
        return jumpedBack;
    });
    ASSERT_GE(shots.size(), 2u);
    const Shot &back = shots.back();
    const Shot &before = shots[shots.size() - 2];
    ASSERT_LT(along(before.shown, back.shown), 0) << "not back within 10 s";
    const int steps = along(theStart, back.shown) / 3;
    const double since = lookEnds.back() - before.time;
    EXPECT_GE(steps, 0) << "(" << back.shown.x << "," << back.shown.y << ")";
    EXPECT_LE(steps, mostSteps(since)) << "(" << back.shown.x << "," << back.shown.y << ") "
                                       << since << " s after the look before";
    if (heading.dx != 0) {
        EXPECT_EQ(back.shown.y, theStart.y);
    } else {
        EXPECT_EQ(back.shown.x, theStart.x);
    }
    EXPECT_EQ(back.shown.score, 0);
}

const std::string goldenFirstFrame = std::string(TEST_SOURCE_DIR) + "/golden/first_frame.png";

void expectGoldenFirstFrame(const Picture &picture)
{
    const std::optional<Picture> expected = readPng(goldenFirstFrame);
    ASSERT_TRUE(expected.has_value()) << goldenFirstFrame;
    ASSERT_EQ(picture.width, expected->width);
    ASSERT_EQ(picture.height, expected->height);
    int differing = 0;
    for (size_t i = 0; i < picture.pixels.size(); ++i)
        differing += picture.pixels[i] != expected->pixels[i];
    if (differing != 0) writePng("first_frame_actual.png", picture);
    EXPECT_EQ(differing, 0) << "pixels differ from " << goldenFirstFrame;
}

class RealWindow : public testing::Test {
  protected:
    TempDir dir;
    std::unique_ptr<Game> game = std::make_unique<Game>(dir.path());
};

} // namespace

TEST_F(RealWindow, IsTitledQuindleWithA1280x720DrawingArea)
{
    EXPECT_EQ(game->title(), "Quindle");
    EXPECT_EQ(game->width(), 1280);
    EXPECT_EQ(game->height(), 720);
}

TEST_F(RealWindow, FirstFrameIsPixelExact)
{
    const Picture picture = game->capture();
    if (std::getenv("QUINDLE_WRITE_GOLDEN") != nullptr) {
        ASSERT_TRUE(writePng(goldenFirstFrame, picture));
    }
    expectGoldenFirstFrame(picture);

    // And what that picture is, independently of the golden file.
    struct Text {
        std::string text;
        int x, y;
    };
    const Text texts[] = {{"Score =", 540, 50}, {"0", 710, 50},       {"Xpos =", 540, 150},
                          {"650", 710, 150},    {"YPos =", 540, 250}, {"300", 710, 250}};
    for (const Text &t : texts) {
        if (t.x == 540) {
            EXPECT_TRUE(showsText(picture, t.text, t.x, t.y)) << t.text;
        } else {
            EXPECT_EQ(readNumber(picture, t.x, t.y).value_or("?"), t.text);
        }
    }
    EXPECT_EQ(squareMismatch(picture, 650, 300), "");
    const auto inTextBox = [&](int x, int y) {
        for (const Text &t : texts) {
            const int width = t.x == 540 ? referenceTexts().at(t.text).width : 200;
            if (t.x <= x && x < t.x + width && t.y <= y && y < t.y + 40) return true;
        }
        return false;
    };
    int stray = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const Rgb pixel = picture.at(x, y);
            const bool square = 650 <= x && x < 700 && 300 <= y && y < 350;
            const bool block = 500 <= x && x < 600 && 500 <= y && y < 650;
            const Rgb expectedColour = square ? squareBlue : block ? blockPink : background;
            if (pixel != expectedColour && !(inTextBox(x, y) && pixel == textBlack)) ++stray;
        }
    }
    EXPECT_EQ(stray, 0) << "pixels other than background, square, block and text";
}

TEST_F(RealWindow, EachKeyMovesBySteps3AndTheShownCornerIsTheDrawnOne)
{
    const Heading moves[] = {
        {"D", XK_d, 1, 0}, {"A", XK_a, -1, 0}, {"W", XK_w, 0, -1}, {"S", XK_s, 0, 1}};
    for (const Heading &m : moves) {
        SCOPED_TRACE(m.name);
        const std::vector<Shot> shots = holdWhile(*game, {m.key}, 0.5);
        const Shot after = settled(*game);
        for (size_t i = 1; i < shots.size(); ++i) {
            // Along the key's axis only, never backwards.
            EXPECT_GE((shots[i].shown.x - shots[i - 1].shown.x) * m.dx, 0);
            EXPECT_GE((shots[i].shown.y - shots[i - 1].shown.y) * m.dy, 0);
            if (m.dx == 0) {
                EXPECT_EQ(shots[i].shown.x, shots[0].shown.x);
            }
            if (m.dy == 0) {
                EXPECT_EQ(shots[i].shown.y, shots[0].shown.y);
            }
        }
        const int moved =
            (after.shown.x - shots[0].shown.x) * m.dx + (after.shown.y - shots[0].shown.y) * m.dy;
        const double held = after.time - shots[0].time;
        EXPECT_GT(moved, 0);
        EXPECT_LE(moved, 3 * mostSteps(held)) << "in " << held << " s";
        EXPECT_EQ(after.shown.score, 0);
    }
}

TEST_F(RealWindow, OppositeKeysCancel)
{
    // Sent together, the two keys may still straddle one of the game's input
    // polls, going down or up: one step each way is allowed, none while both
    // are held.
    for (const std::vector<unsigned long> &keys :
         {std::vector<unsigned long>{XK_a, XK_d}, std::vector<unsigned long>{XK_w, XK_s}}) {
        const Shot before = look(*game);
        game->press(keys);
        sleepFor(0.1);
        const Shot held = look(*game);
        for (int i = 0; i < 10; ++i) {
            sleepFor(0.05);
            const Shot later = look(*game);
            EXPECT_EQ(later.shown.x, held.shown.x);
            EXPECT_EQ(later.shown.y, held.shown.y);
        }
        game->release(keys);
        const Shot after = settled(*game);
        EXPECT_LE(std::abs(after.shown.x - before.shown.x), 6);
        EXPECT_LE(std::abs(after.shown.y - before.shown.y), 6);
    }
}

namespace {

class LeavingTheField : public RealWindow, public testing::WithParamInterface<Heading> {};

void PrintTo(const Heading &heading, std::ostream *os)
{
    *os << heading.name;
}

} // namespace

TEST_P(LeavingTheField, PutsTheSquareBackAndShowsScoreZero)
{
    expectOutAndBackToTheStart(*game, GetParam(), theStart);
    EXPECT_EQ(settled(*game).shown.score, 0);
}

INSTANTIATE_TEST_SUITE_P(Edges, LeavingTheField,
                         testing::Values(Heading{"left", XK_a, -1, 0}, Heading{"right", XK_d, 1, 0},
                                         Heading{"top", XK_w, 0, -1},
                                         Heading{"bottom", XK_s, 0, 1}),
                         [](const testing::TestParamInfo<Heading> &p) {
                             return std::string(p.param.name);
                         });

TEST_F(RealWindow, OnTheBlockTheScoreGrowsOneAFrameAndALeaveResetsIt)
{
    // Left until the corner is over the block's columns, then down onto it.
    holdWhile(*game, {XK_a}, 5, [](const Shot &s) { return s.shown.x <= 590; });
    holdWhile(*game, {XK_s}, 5, [](const Shot &s) { return s.shown.y >= 460; });
    const Shot on = settled(*game);
    ASSERT_TRUE(451 <= on.shown.x && on.shown.x <= 599 && 451 <= on.shown.y && on.shown.y <= 649)
        << "(" << on.shown.x << "," << on.shown.y << ")";

    // Down over the block with S held, each frame moves the square a step of 3
    // and scores a point: between two looks at frames with S held and the
    // square on the block, one point a step, however many frames passed.
    const std::vector<Shot> down =
        holdWhile(*game, {XK_s}, 5, [](const Shot &s) { return s.shown.y >= 600; });
    std::vector<Shown> onTheBlock;
    for (const Shot &shot : down)
        if (shot.shown.y > on.shown.y && shot.shown.y <= 649) onTheBlock.push_back(shot.shown);
    ASSERT_GE(onTheBlock.size(), 2u) << "too few looks on the way down";
    for (size_t i = 1; i < onTheBlock.size(); ++i) {
        const Shown &a = onTheBlock[i - 1], &b = onTheBlock[i];
        EXPECT_EQ(b.score - a.score, (b.y - a.y) / 3) << "from y " << a.y << " to " << b.y;
    }
    EXPECT_GT(onTheBlock.back().score, on.shown.score);

    // Out through the left edge: back at the start with the score at 0.
    expectOutAndBackToTheStart(*game, {"A", XK_a, -1, 0}, settled(*game).shown);
    EXPECT_EQ(settled(*game).shown.score, 0);
}

namespace {

// A keyboard layout, and letters of the game's (or next to them) that it gives
// keys at other places than a US keyboard's W, A, S and D.
struct Layout {
    const char *name;
    const char *layout;
    const char *variant;
    std::vector<unsigned long> others;
};

void PrintTo(const Layout &layout, std::ostream *os)
{
    *os << layout.name;
}

const Heading wasd[] = {
    {"W", XK_w, 0, -1}, {"A", XK_a, -1, 0}, {"S", XK_s, 0, 1}, {"D", XK_d, 1, 0}};

// The game started with the layout set, the places of W, A, S and D on a US
// keyboard and the keys of the other letters in that layout known; the US
// layout again after.
class KeysByPlace : public testing::TestWithParam<Layout> {
  protected:
    KeysByPlace()
    {
        setKeyboardLayout("us");
        for (const Heading &heading : wasd)
            places.push_back(keycodeOf(heading.key));
        setKeyboardLayout(GetParam().layout, GetParam().variant);
        for (unsigned long keysym : GetParam().others)
            others.push_back(keycodeOf(keysym));
        game = std::make_unique<Game>(dir.path());
    }
    ~KeysByPlace() override
    {
        try {
            setKeyboardLayout("us");
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
        }
    }

    std::vector<unsigned> places, others;
    TempDir dir;
    std::unique_ptr<Game> game;
};

// What the game shows before the key at `keycode` is held for 0.3 s, and once
// it has settled after.
std::pair<Shot, Shot> holdAt(Game &game, unsigned keycode)
{
    const Shot before = look(game);
    game.pressAt(keycode);
    sleepFor(0.3);
    game.releaseAt(keycode);
    return {before, settled(game)};
}

} // namespace

TEST_P(KeysByPlace, TheKeysAtWASDsPlacesMoveTheSquareAndOtherLettersDoNot)
{
    for (size_t i = 0; i < places.size(); ++i) {
        const Heading &heading = wasd[i];
        SCOPED_TRACE(std::string("the key at ") + heading.name + "'s place, keycode " +
                     std::to_string(places[i]));
        const auto [before, after] = holdAt(*game, places[i]);
        const int moved = (after.shown.x - before.shown.x) * heading.dx +
                          (after.shown.y - before.shown.y) * heading.dy;
        EXPECT_GT(moved, 0);
        EXPECT_LE(moved, 3 * mostSteps(after.time - before.time));
        if (heading.dx == 0) {
            EXPECT_EQ(after.shown.x, before.shown.x);
        } else {
            EXPECT_EQ(after.shown.y, before.shown.y);
        }
    }
    for (unsigned keycode : others) {
        SCOPED_TRACE("the key at keycode " + std::to_string(keycode));
        ASSERT_EQ(std::count(places.begin(), places.end(), keycode), 0)
            << "not another place than W, A, S and D's";
        const auto [before, after] = holdAt(*game, keycode);
        EXPECT_EQ(after.shown.x, before.shown.x);
        EXPECT_EQ(after.shown.y, before.shown.y);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, KeysByPlace,
                         testing::Values(Layout{"UsQwerty", "us", "", {XK_q, XK_e}},
                                         Layout{"FrenchAzerty", "fr", "", {XK_w, XK_a}},
                                         Layout{"GermanQwertz", "de", "", {XK_z, XK_y}},
                                         Layout{"Dvorak", "us", "dvorak", {XK_w, XK_s, XK_d}}),
                         [](const testing::TestParamInfo<Layout> &p) {
                             return std::string(p.param.name);
                         });

namespace {

// Keys tapped together for 2 ms, within one frame: the game sees them down for
// exactly one frame, however their presses and releases fall around the input
// polls. The next tap waits until the step shows, so no two taps can fall
// between the same two polls, however slow the machine. Where the machine was
// so starved that the tap itself lasted longer than a frame (the test's own
// 2 ms sleep overslept), it is a hold: a step for each frame it may have
// covered, and never none.
void expectOneStep(Game &game, const std::vector<unsigned long> &keys, int dx, int dy)
{
    const Shot before = look(game);
    const double held = game.quickTap(keys);
    const double end = now() + 5;
    Shot moved = look(game);
    while (moved.shown.x == before.shown.x && moved.shown.y == before.shown.y && now() < end)
        moved = look(game);
    const Shot after = settled(game);
    if (held < 1 / framesPerSecond) {
        EXPECT_EQ(after.shown.x, before.shown.x + dx);
        EXPECT_EQ(after.shown.y, before.shown.y + dy);
        return;
    }
    const int moves =
        dx != 0 ? (after.shown.x - before.shown.x) / dx : (after.shown.y - before.shown.y) / dy;
    EXPECT_EQ(after.shown.x, before.shown.x + moves * dx) << "held " << held << " s";
    EXPECT_EQ(after.shown.y, before.shown.y + moves * dy) << "held " << held << " s";
    EXPECT_GE(moves, 1) << "held " << held << " s";
    EXPECT_LE(moves, mostSteps(held)) << "held " << held << " s";
}

} // namespace

TEST_F(RealWindow, AQuickTapMovesTheSquareOneStepEveryTime)
{
    const Heading taps[] = {
        {"D", XK_d, 1, 0}, {"S", XK_s, 0, 1}, {"A", XK_a, -1, 0}, {"W", XK_w, 0, -1}};
    for (int round = 0; round < 3; ++round) {
        for (const Heading &t : taps) {
            SCOPED_TRACE(t.name);
            expectOneStep(*game, {t.key}, 3 * t.dx, 3 * t.dy);
        }
    }
}

TEST_F(RealWindow, TheArrowKeysMoveAsWASDDoAndALetterWithItsArrowStillOneStep)
{
    const Heading arrows[] = {{"Right", XK_Right, 1, 0},
                              {"Down", XK_Down, 0, 1},
                              {"Left", XK_Left, -1, 0},
                              {"Up", XK_Up, 0, -1}};
    for (const Heading &arrow : arrows) {
        SCOPED_TRACE(arrow.name);
        expectOneStep(*game, {arrow.key}, 3 * arrow.dx, 3 * arrow.dy);
    }
    expectOneStep(*game, {XK_d, XK_Right}, 3, 0);
    expectOneStep(*game, {XK_w, XK_Up}, 0, -3);
    // Opposite ones cancel, whichever keys give them: nothing moves.
    const Shot before = look(*game);
    game->quickTap({XK_w, XK_Down, XK_Left, XK_d});
    const Shot after = settled(*game);
    EXPECT_EQ(after.shown.x, before.shown.x);
    EXPECT_EQ(after.shown.y, before.shown.y);
    // And the keys go on working after it.
    expectOneStep(*game, {XK_Right}, 3, 0);
}

TEST_F(RealWindow, AKeyHeldWhileTheFocusGoesElsewhereStopsTheSquare)
{
    game->press({XK_d});
    sleepFor(0.3);
    game->focusElsewhere();
    sleepFor(0.15);
    const Shot first = look(*game);
    sleepFor(0.3);
    const Shot second = look(*game);
    game->release({XK_d});
    EXPECT_GT(first.shown.x, 650) << "D moved nothing before the focus went";
    EXPECT_EQ(second.shown.x, first.shown.x) << "the square kept moving without focus";
}

TEST_F(RealWindow, EscapeEndsTheGameWithStatusZero)
{
    game->tap(XK_Escape);
    const Finished end = game->finish(10);
    EXPECT_FALSE(end.timedOut);
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.status, 0);

    // The library's log on standard output: each line with its level prefix.
    std::istringstream lines(end.out);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        EXPECT_TRUE(line.rfind("INFO: ", 0) == 0 || line.rfind("WARNING: ", 0) == 0 ||
                    line.rfind("ERROR: ", 0) == 0 || line.rfind("FATAL: ", 0) == 0)
            << line;
    }
    EXPECT_GT(count, 0);
    EXPECT_EQ(end.err, "");
}

TEST_F(RealWindow, ACloseRequestEndsTheGameWithStatusZero)
{
    game->requestClose();
    const Finished end = game->finish(10);
    EXPECT_FALSE(end.timedOut);
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.status, 0);
}

namespace {

// What a shipped game's icon and desktop entry are: this build's, unless the
// tests are told where those of the game under test are (`variable`).
std::string shippedFile(const char *variable, const char *built)
{
    const char *named = std::getenv(variable);
    return named != nullptr ? named : built;
}

// The value of `key` in the desktop entry at `path`, empty if it has none.
std::string desktopEntryValue(const std::string &path, const std::string &key)
{
    std::ifstream entry(path);
    std::string line;
    while (std::getline(entry, line))
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return "";
}

} // namespace

// Task bars, docks and window switchers show the window with the game's icon,
// in sizes from a task bar's to a launcher's, and group it with its launcher:
// its class is the one its desktop entry names. Under Wine the window has the
// icon of its window class, which Wine gives X in Windows' two sizes.
TEST_F(RealWindow, CarriesTheGamesIconAndTheClassItsDesktopEntryNames)
{
    const std::string iconPath = shippedFile("QUINDLE_SHIPPED_ICON", BUILT_ICON);
    const std::optional<Picture> shipped = readPng(iconPath);
    ASSERT_TRUE(shipped.has_value()) << iconPath;
    ASSERT_TRUE(shipped->width == shipped->height && shipped->width % 16 == 0) << iconPath;

    const std::vector<Icon> icons = game->icons();
    ASSERT_FALSE(icons.empty()) << "the window has no _NET_WM_ICON";
    std::vector<int> sizes;
    for (const Icon &icon : icons) {
        SCOPED_TRACE(std::to_string(icon.width) + "x" + std::to_string(icon.height));
        ASSERT_EQ(icon.width, icon.height);
        ASSERT_EQ(icon.width % 16, 0);
        sizes.push_back(icon.width);
        // The icon lies on a 16x16 grid: each pixel has the colour of its
        // grid cell in the shipped picture, fully opaque.
        int differing = 0;
        for (int y = 0; y < icon.height; ++y)
            for (int x = 0; x < icon.width; ++x) {
                const int cellX = x * 16 / icon.width, cellY = y * 16 / icon.height;
                const Rgb expected =
                    shipped->at(cellX * shipped->width / 16, cellY * shipped->height / 16);
                differing += icon.pixels[static_cast<size_t>(y * icon.width + x)] !=
                             (0xFF000000u | expected);
            }
        EXPECT_EQ(differing, 0) << "pixels differ from " << iconPath;
    }
    const auto has = [&](int size) {
        return std::find(sizes.begin(), sizes.end(), size) != sizes.end();
    };
    if (windowsGame() != nullptr) {
        EXPECT_TRUE(has(16) && has(32));
        return;
    }
    EXPECT_TRUE(has(16) && has(256)) << "sizes from 16 to 256 pixels";

    const std::string entry = shippedFile("QUINDLE_SHIPPED_DESKTOP_ENTRY", SOURCE_DESKTOP_ENTRY);
    const std::string startupClass = desktopEntryValue(entry, "StartupWMClass");
    ASSERT_NE(startupClass, "") << entry << " names no StartupWMClass";
    EXPECT_EQ(game->windowClass(), startupClass);
}

// The game as a package installed it: run by tests/packages/package_test.sh
// with QUINDLE_INSTALLED naming the installed executable; skipped otherwise.
TEST(Installed, ShowsItsFirstFrameAndEndsOnEscapeWithStatusZero)
{
    const char *installed = std::getenv("QUINDLE_INSTALLED");
    if (installed == nullptr) GTEST_SKIP() << "QUINDLE_INSTALLED is not set";
    TempDir dir;
    Game game(dir.path(), installed);
    const Picture picture = game.capture();
    EXPECT_EQ(squareMismatch(picture, 650, 300), "");
    EXPECT_EQ(readNumber(picture, 710, 150).value_or("?"), "650");
    game.tap(XK_Escape);
    const Finished end = game.finish(10);
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.status, 0);
}

// The README's play command on a system that had nothing but git and the
// clone: run by tests/setup/fresh_system_test.sh with QUINDLE_PLAY_COMMAND
// naming the command that runs it there (and becomes the game); skipped
// otherwise. Installing and building come first, so the window takes minutes.
TEST(FreshSystem, ThePlayCommandReachesTheFirstFrameAndEscapeEndsItWithStatusZero)
{
    const char *command = std::getenv("QUINDLE_PLAY_COMMAND");
    if (command == nullptr) GTEST_SKIP() << "QUINDLE_PLAY_COMMAND is not set";
    TempDir dir;
    Game game(dir.path(), command, {}, 1800);
    expectGoldenFirstFrame(game.capture());
    game.tap(XK_Escape);
    const Finished end = game.finish(10);
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.status, 0) << end.out << end.err;
}

// The game draws with OpenGL 3.3 core where the display has it, and otherwise
// its build for the newest older OpenGL the display has takes over, each
// saying so on the log. The OpenGL it should draw with here is
// QUINDLE_EXPECTED_OPENGL (2.1 or 1.1, where the suite runs with Mesa made to
// offer less), or else 3.3 core.
TEST_F(RealWindow, TheLogNamesTheOpenGLItDrawsWithAndEachBuildThatGaveWay)
{
    const char *expected = std::getenv("QUINDLE_EXPECTED_OPENGL");
    const std::string drawsWith = expected != nullptr ? expected : "3.3 core";
    game->tap(XK_Escape);
    const Finished end = game->finish(10);
    ASSERT_TRUE(end.exited);
    EXPECT_EQ(end.status, 0);

    // Lines as Linux ends them (Windows' text mode ends them with \r\n).
    std::string out = end.out;
    out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());
    const std::vector<std::string> drawn = linesWith(out, "INFO: GL: raylib draws with OpenGL ");
    ASSERT_EQ(drawn.size(), 1u) << out;
    EXPECT_EQ(drawn[0], "INFO: GL: raylib draws with OpenGL " + drawsWith) << out;
    const std::vector<std::pair<std::string, std::string>> gaveWay = {{"3.3", "2.1"},
                                                                      {"2.1", "1.1"}};
    bool below = drawsWith != "3.3 core";
    for (const auto &[build, older] : gaveWay) {
        EXPECT_EQ(linesWith(out, "INFO: GL: No OpenGL " + build + " here: its OpenGL " + older +
                                     " build takes over")
                      .size(),
                  below ? 1u : 0u)
            << out;
        if (older == drawsWith) below = false;
    }
}
