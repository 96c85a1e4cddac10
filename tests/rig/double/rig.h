// Runs the real game's main() against the recording raylib double: a script
// says which keys the input poll at the end of each frame finds held and
// whether it finds a close request; every library call is recorded.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "raylib.h"

// The game, built from the unchanged main.cpp with main renamed.
int quindle_main();
void character();
void block(int x, int y, int width, int height);
extern int movX;
extern int movY;
extern int speed;
extern int score;
extern bool hit;
extern char scoreText[12];
extern char xPos[12];
extern char yPos[12];

namespace rig {

enum Key : unsigned { W = 1, S = 2, A = 4, D = 8, Up = 16, Down = 32, Left = 64, Right = 128 };

// The first gamepad: its d-pad buttons held (Key bits W, S, A, D for up, down,
// left, right) and its left stick, -1 to 1 on each axis.
struct Pad {
    bool connected = false;
    unsigned dpad = 0;
    float stickX = 0;
    float stickY = 0;
};

struct Input {
    unsigned keys = 0; // Key bits held
    bool close = false;
    Pad pad;
};

// Input seen by frame `frame` (1, 2, ...); frame 0 always sees no key held.
using Script = std::function<Input(long frame)>;

struct Call {
    const char *fn = "";
    int args[4] = {0, 0, 0, 0};
    int argCount = 0;
    bool hasColor = false;
    Color color{0, 0, 0, 0};
    bool hasText = false;
    std::string text;
};

std::string describe(const Call &call);

// The calls from BeginDrawing to EndDrawing of one frame.
struct Frame {
    long index = 0;
    std::vector<Call> calls;
};

struct Options {
    Script script;
    std::function<void(const Frame &)> onFrame; // after each EndDrawing
    std::function<void()> beforeStart;          // after the state reset, before main
    bool windowOpens = true;
    bool keepTrace = true;
    long frameLimit = 100000; // the run is cut (and flagged) after this many frames
};

struct Run {
    int status = -1;
    long frames = 0;
    bool cutAtFrameLimit = false;
    std::vector<Call> trace; // every call, when Options::keepTrace
};

// Puts the game state back to its values at program start, then runs main().
Run runGame(const Options &options);

// Holds `keys` in every frame from 1 on and asks to close before frame `frames`.
Script hold(unsigned keys, long frames);

} // namespace rig
