// Quindle: steer the blue square with W, A, S and D; every frame in which it is
// drawn on the pink block scores one. Leaving the field puts it back and the
// score to 0. Escape or closing the window ends the game.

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

void character()
{
    DrawRectangle(movX, movY, squareSize, squareSize, BLUE);

    if (IsKeyDown(KEY_W)) movY -= speed;
    if (IsKeyDown(KEY_S)) movY += speed;
    if (IsKeyDown(KEY_A)) movX -= speed;
    if (IsKeyDown(KEY_D)) movX += speed;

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

    if (!IsWindowReady()) {
        tellNoWindow();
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
