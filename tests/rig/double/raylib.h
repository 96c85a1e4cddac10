// Stand-in for raylib.h in the headless test build: the few raylib 5.0 calls,
// types and values the game uses, implemented by raylib_double.cpp, which
// records every call instead of opening a window.
#pragma once

struct Color {
    unsigned char r;
    unsigned char g;
    unsigned char b;
    unsigned char a;
};

#define RAYWHITE                                                                                   \
    Color                                                                                          \
    {                                                                                              \
        245, 245, 245, 255                                                                         \
    }
#define BLUE                                                                                       \
    Color                                                                                          \
    {                                                                                              \
        0, 121, 241, 255                                                                           \
    }
#define PINK                                                                                       \
    Color                                                                                          \
    {                                                                                              \
        255, 109, 194, 255                                                                         \
    }
#define BLACK                                                                                      \
    Color                                                                                          \
    {                                                                                              \
        0, 0, 0, 255                                                                               \
    }

enum KeyboardKey {
    KEY_A = 65,
    KEY_D = 68,
    KEY_S = 83,
    KEY_W = 87,
    KEY_RIGHT = 262,
    KEY_LEFT = 263,
    KEY_DOWN = 264,
    KEY_UP = 265
};
enum GamepadButton {
    GAMEPAD_BUTTON_LEFT_FACE_UP = 1,
    GAMEPAD_BUTTON_LEFT_FACE_RIGHT = 2,
    GAMEPAD_BUTTON_LEFT_FACE_DOWN = 3,
    GAMEPAD_BUTTON_LEFT_FACE_LEFT = 4
};
enum GamepadAxis { GAMEPAD_AXIS_LEFT_X = 0, GAMEPAD_AXIS_LEFT_Y = 1 };
enum TraceLogLevel { LOG_INFO = 3 };

void InitWindow(int width, int height, const char *title);
bool IsWindowReady();
void SetTargetFPS(int fps);
bool WindowShouldClose();
void BeginDrawing();
void ClearBackground(Color color);
void DrawRectangle(int posX, int posY, int width, int height, Color color);
bool IsKeyDown(int key);
bool IsGamepadButtonDown(int gamepad, int button);
float GetGamepadAxisMovement(int gamepad, int axis);
void DrawText(const char *text, int posX, int posY, int fontSize, Color color);
void EndDrawing();
void CloseWindow();
void TraceLog(int logLevel, const char *text, ...);
