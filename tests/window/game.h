// The real quindle, started as a player would, in its own process and working
// directory on the test X server: found by its window, driven with XTest key
// events, and watched through the pixels of its window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "picture.h"
#include "process.h"

struct _XDisplay;

// A fresh, empty directory, removed with everything in it at the end.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }

  private:
    std::string path_;
};

// One picture of a window's icon: its pixels as 0xAARRGGBB, row by row.
struct Icon {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

class Game {
  public:
    // Starts the game (the one built here, unless another executable is named)
    // in `workdir`, waits up to `startSeconds` for its window and first frame
    // and gives the window the keyboard focus. `inChild` runs in the game's
    // process before it starts.
    explicit Game(const std::string &workdir, const std::string &executable = QUINDLE_EXE,
                  const std::function<void()> &inChild = {}, double startSeconds = 30);
    ~Game();
    Game(const Game &) = delete;
    Game &operator=(const Game &) = delete;

    Picture capture();
    // Keys go down (or up) together, in one batch of requests.
    void press(const std::vector<unsigned long> &keysyms);
    void release(const std::vector<unsigned long> &keysyms);
    // The key at X keycode `keycode`: a place on the keyboard, whatever the
    // layout gives it.
    void pressAt(unsigned keycode);
    void releaseAt(unsigned keycode);
    // Down long enough for one of the game's input polls to see it, even on
    // a machine so busy that a frame comes late.
    void tap(unsigned long keysym);
    // Down together for a few milliseconds only, well within a frame: the
    // presses and the releases usually come in before the same input poll.
    // Returns the most they can have been down for: from before the presses
    // went out to when the X server had the releases (on a starved machine the
    // few milliseconds can grow past a frame).
    double quickTap(const std::vector<unsigned long> &keysyms);
    void focusElsewhere();
    void requestClose();
    Finished finish(double seconds) { return process_.finish(seconds); }
    std::string outSoFar() const { return process_.outSoFar(); }
    pid_t pid() const { return process_.pid(); }

    std::string title();
    int width();
    int height();
    // The window's icons (_NET_WM_ICON), each square or not, as ARGB pixels.
    std::vector<Icon> icons();
    // The class part of the window's WM_CLASS.
    std::string windowClass();

  private:
    Process process_;
    _XDisplay *display_ = nullptr;
    unsigned long window_ = 0; // X window ids
    unsigned long other_ = 0;
};

// A viewable top-level window of process `pid` (0 if there is none yet).
unsigned long findWindowOf(_XDisplay *display, pid_t pid);

// The Windows build to test under Wine instead of the Linux one, when
// QUINDLE_WINDOWS_EXE names it; nullptr otherwise.
const char *windowsGame();
// The game as another system runs it (QUINDLE_CHROOT_GAME=ROOT:PATH), or nullptr.
const char *chrootGame();

// Starts the game (or another executable) as a player would, on the test X
// server: under Wine when windowsGame() names the Windows build.
Process startGame(const std::string &executable, const std::vector<std::string> &environment,
                  const std::string &workdir, const std::function<void()> &inChild = {});

// How long a tap holds its keys.
constexpr double tapSeconds = 0.2;
// How long a quick tap holds its key.
constexpr double quickTapSeconds = 0.002;

// Seconds on the monotonic clock.
double now();
void sleepFor(double seconds);
