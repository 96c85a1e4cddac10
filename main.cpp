// Quindle: steer the blue square with W, A, S and D (or the arrow keys, or a
// gamepad); every frame in which it is drawn on the pink block scores one.
// Leaving the field puts it back and the score to 0. Escape or closing the
// window ends the game.

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "no_window.h"
#include "raylib.h"

constexpr int screenWidth = 1280;
constexpr int screenHeight = 720;
constexpr int targetFps = 60;
constexpr int startX = 650;
constexpr int startY = 300;
constexpr int squareSize = 50;
constexpr int blockX = 500;
constexpr int blockY = 500;
constexpr int blockWidth = 100;
constexpr int blockHeight = 150;
constexpr int fontSize = 40;
constexpr int labelX = 540;
constexpr int numberX = 710;
constexpr int scoreLineY = 50;
constexpr int xLineY = 150;
constexpr int yLineY = 250;
// The first gamepad connected, and how far its stick must be pushed (past half
// of its travel) to move the square: a stick at rest never drifts it.
constexpr int pad = 0;
constexpr float stickPushed = 0.5f;

// Room for any int in decimal, sign included, and the terminating zero.
constexpr int numberTextSize = 12;

int movX = startX;
int movY = startY;
int speed = 3;
int score = 0;
bool hit = false;
char scoreText[numberTextSize] = "";
char xPos[numberTextSize] = "";
char yPos[numberTextSize] = "";

// Whether a direction is held: by its letter key, its arrow key, the pad's
// d-pad, or the pad's left stick pushed that way (`stickWay` -1 or 1).
bool held(int letter, int arrow, int dpad, int stickAxis, float stickWay)
{
    return IsKeyDown(letter) || IsKeyDown(arrow) || IsGamepadButtonDown(pad, dpad) ||
           GetGamepadAxisMovement(pad, stickAxis) * stickWay > stickPushed;
}

void character()
{
    DrawRectangle(movX, movY, squareSize, squareSize, BLUE);

    if (held(KEY_W, KEY_UP, GAMEPAD_BUTTON_LEFT_FACE_UP, GAMEPAD_AXIS_LEFT_Y, -1)) movY -= speed;
    if (held(KEY_S, KEY_DOWN, GAMEPAD_BUTTON_LEFT_FACE_DOWN, GAMEPAD_AXIS_LEFT_Y, 1)) movY += speed;
    if (held(KEY_A, KEY_LEFT, GAMEPAD_BUTTON_LEFT_FACE_LEFT, GAMEPAD_AXIS_LEFT_X, -1))
        movX -= speed;
    if (held(KEY_D, KEY_RIGHT, GAMEPAD_BUTTON_LEFT_FACE_RIGHT, GAMEPAD_AXIS_LEFT_X, 1))
        movX += speed;

    if (movX <= 0 || movX >= screenWidth || movY <= 0 || movY >= screenHeight) {
        score = 0;
        movX = startX;
        movY = startY;
    }

    // Stops at the top instead of wrapping to a negative score.
    if (hit && score < INT_MAX) score++;
}

void block(int x, int y, int width, int height)
{
    DrawRectangle(x, y, width, height, PINK);

    hit = x < movX + squareSize && movX < x + width && y < movY + squareSize && movY < y + height;
}

int main()
{
    InitWindow(screenWidth, screenHeight, "Quindle");

    // Where the display lacks the OpenGL this build draws with, the game's build
    // for an older one takes over here.
    if (!IsWindowReady()) {
        handOverOrTellNoWindow();
        return EXIT_FAILURE;
    }

    SetTargetFPS(targetFps);

    while (!WindowShouldClose()) {
        std::snprintf(scoreText, sizeof scoreText, "%d", score);
        std::snprintf(xPos, sizeof xPos, "%d", movX);
        std::snprintf(yPos, sizeof yPos, "%d", movY);

        BeginDrawing();
        ClearBackground(RAYWHITE);

        character();
        block(blockX, blockY, blockWidth, blockHeight);

        DrawText("Score =", labelX, scoreLineY, fontSize, BLACK);
        DrawText(scoreText, numberX, scoreLineY, fontSize, BLACK);
        DrawText("Xpos =", labelX, xLineY, fontSize, BLACK);
        DrawText(xPos, numberX, xLineY, fontSize, BLACK);
        DrawText("YPos =", labelX, yLineY, fontSize, BLACK);
        DrawText(yPos, numberX, yLineY, fontSize, BLACK);

        EndDrawing();
    }

    CloseWindow();
    return 0;
}
