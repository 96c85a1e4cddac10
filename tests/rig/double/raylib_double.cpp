#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "rig.h"
#include "rwindowfail.h"

namespace {

struct GameState {
    int movX;
    int movY;
    int speed;
    int score;
    bool hit;
    char scoreText[sizeof ::scoreText];
    char xPos[sizeof ::xPos];
    char yPos[sizeof ::yPos];
};

GameState capture()
{
    GameState state{::movX, ::movY, ::speed, ::score, ::hit, {}, {}, {}};
    std::memcpy(state.scoreText, ::scoreText, sizeof state.scoreText);
    std::memcpy(state.xPos, ::xPos, sizeof state.xPos);
    std::memcpy(state.yPos, ::yPos, sizeof state.yPos);
    return state;
}

void restore(const GameState &state)
{
    ::movX = state.movX;
    ::movY = state.movY;
    ::speed = state.speed;
    ::score = state.score;
    ::hit = state.hit;
    std::memcpy(::scoreText, state.scoreText, sizeof state.scoreText);
    std::memcpy(::xPos, state.xPos, sizeof state.xPos);
    std::memcpy(::yPos, state.yPos, sizeof state.yPos);
}

// The game's globals are constant-initialised, so this dynamic initialiser
// sees them as they are when the program starts.
const GameState atProgramStart = capture();

struct Double {
    const rig::Options *options = nullptr;
    rig::Run *run = nullptr;
    bool windowReady = false;
    unsigned keysHeld = 0;
    rig::Pad pad;
    bool closeRequested = false;
    rig::Frame frame;
};

Double current;

rig::Call &record(const char *fn)
{
    current.frame.calls.emplace_back();
    rig::Call &call = current.frame.calls.back();
    call.fn = fn;
    return call;
}

void withArgs(rig::Call &call, std::initializer_list<int> args)
{
    for (int arg : args)
        call.args[call.argCount++] = arg;
}

// Calls outside BeginDrawing..EndDrawing go straight to the trace.
void flushOutsideFrame()
{
    if (current.options->keepTrace)
        current.run->trace.insert(current.run->trace.end(), current.frame.calls.begin(),
                                  current.frame.calls.end());
    current.frame.calls.clear();
}

unsigned keyBit(int key)
{
    switch (key) {
    case KEY_W:
        return rig::W;
    case KEY_S:
        return rig::S;
    case KEY_A:
        return rig::A;
    case KEY_D:
        return rig::D;
    case KEY_UP:
        return rig::Up;
    case KEY_DOWN:
        return rig::Down;
    case KEY_LEFT:
        return rig::Left;
    case KEY_RIGHT:
        return rig::Right;
    default:
        return 0;
    }
}

} // namespace

void InitWindow(int width, int height, const char *title)
{
    rig::Call &call = record("InitWindow");
    withArgs(call, {width, height});
    call.hasText = true;
    call.text = title;
    current.windowReady = current.options->windowOpens;
    flushOutsideFrame();
}

// Why no window opened, for the platform file: the rig's window fails only
// for want of a display.
WindowFailure GetWindowFailure()
{
    return current.windowReady ? WINDOW_FAILURE_NONE : WINDOW_FAILURE_NO_DISPLAY;
}

void TraceLog(int logLevel, const char *text, ...)
{
    std::printf("%s", logLevel == LOG_INFO ? "INFO: " : "");
    va_list arguments;
    va_start(arguments, text);
    std::vprintf(text, arguments);
    va_end(arguments);
    std::printf("\n");
}

bool IsWindowReady()
{
    record("IsWindowReady");
    flushOutsideFrame();
    return current.windowReady;
}

void SetTargetFPS(int fps)
{
    withArgs(record("SetTargetFPS"), {fps});
    flushOutsideFrame();
}

bool WindowShouldClose()
{
    record("WindowShouldClose");
    flushOutsideFrame();
    if (current.run->frames >= current.options->frameLimit) {
        current.run->cutAtFrameLimit = true;
        return true;
    }
    return current.closeRequested;
}

void BeginDrawing()
{
    flushOutsideFrame();
    current.frame.index = current.run->frames;
    record("BeginDrawing");
}

void ClearBackground(Color color)
{
    rig::Call &call = record("ClearBackground");
    call.hasColor = true;
    call.color = color;
}

void DrawRectangle(int posX, int posY, int width, int height, Color color)
{
    rig::Call &call = record("DrawRectangle");
    withArgs(call, {posX, posY, width, height});
    call.hasColor = true;
    call.color = color;
}

bool IsKeyDown(int key)
{
    withArgs(record("IsKeyDown"), {key});
    return (current.keysHeld & keyBit(key)) != 0;
}

// As raylib: nothing is held on a gamepad that is not connected.
bool IsGamepadButtonDown(int gamepad, int button)
{
    withArgs(record("IsGamepadButtonDown"), {gamepad, button});
    if (gamepad != 0 || !current.pad.connected) return false;
    const unsigned bits[] = {0, rig::W, rig::D, rig::S, rig::A};
    return button >= 1 && button <= 4 && (current.pad.dpad & bits[button]) != 0;
}

float GetGamepadAxisMovement(int gamepad, int axis)
{
    withArgs(record("GetGamepadAxisMovement"), {gamepad, axis});
    if (gamepad != 0 || !current.pad.connected) return 0;
    return axis == GAMEPAD_AXIS_LEFT_X   ? current.pad.stickX
           : axis == GAMEPAD_AXIS_LEFT_Y ? current.pad.stickY
                                         : 0;
}

void DrawText(const char *text, int posX, int posY, int fontSize, Color color)
{
    rig::Call &call = record("DrawText");
    withArgs(call, {posX, posY, fontSize});
    call.hasText = true;
    call.text = text;
    call.hasColor = true;
    call.color = color;
}

void EndDrawing()
{
    record("EndDrawing");
    if (current.options->onFrame) current.options->onFrame(current.frame);
    flushOutsideFrame();
    ++current.run->frames;

    const rig::Input input = current.options->script(current.run->frames);
    current.keysHeld = input.keys;
    current.pad = input.pad;
    current.closeRequested = input.close;
}

void CloseWindow()
{
    record("CloseWindow");
    flushOutsideFrame();
    current.windowReady = false;
}

namespace rig {

std::string describe(const Call &call)
{
    std::ostringstream out;
    out << call.fn << '(';
    const char *separator = "";
    if (call.hasText && std::strcmp(call.fn, "DrawText") == 0) {
        out << '"' << call.text << '"';
        separator = ", ";
    }
    for (int i = 0; i < call.argCount; ++i) {
        out << separator << call.args[i];
        separator = ", ";
    }
    if (call.hasText && std::strcmp(call.fn, "InitWindow") == 0)
        out << separator << '"' << call.text << '"';
    if (call.hasColor)
        out << separator << '{' << int{call.color.r} << ' ' << int{call.color.g} << ' '
            << int{call.color.b} << ' ' << int{call.color.a} << '}';
    out << ')';
    return out.str();
}

Run runGame(const Options &options)
{
    Run run;
    restore(atProgramStart);
    current = Double{};
    current.options = &options;
    current.run = &run;
    if (options.beforeStart) options.beforeStart();
    run.status = quindle_main();
    flushOutsideFrame();
    current = Double{};
    return run;
}

Script hold(unsigned keys, long frames)
{
    return [keys, frames](long frame) { return Input{keys, frame >= frames, Pad{}}; };
}

} // namespace rig
