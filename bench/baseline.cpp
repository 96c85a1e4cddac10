// The benchmark's baseline: an empty 1280x720 raylib window with the game's
// frame-rate target that only clears itself each frame.
#include "raylib.h"

int main()
{
    InitWindow(1280, 720, "Baseline");
    if (!IsWindowReady())
        return 1;
    SetTargetFPS(60);
    while (!WindowShouldClose()) {
        BeginDrawing();
        ClearBackground(RAYWHITE);
        EndDrawing();
    }
    CloseWindow();
    return 0;
}
