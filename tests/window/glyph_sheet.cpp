// Prints how raylib draws each text given on the command line in its default
// font at size 40: a line with the text's width, then 40 rows of '#' for black
// pixels and '.' for background.
#include <cstdio>

#include "raylib.h"
#include "rlgl.h"

int main(int argc, char **argv)
{
    SetTraceLogLevel(LOG_NONE);
    InitWindow(1280, 720, "glyph sheet");
    if (!IsWindowReady()) return 1;

    int status = 0;
    for (int i = 1; i < argc; ++i) {
        BeginDrawing();
        ClearBackground(RAYWHITE);
        DrawText(argv[i], 0, 0, 40, BLACK);
        rlDrawRenderBatchActive();
        Image shot = LoadImageFromScreen();
        EndDrawing();

        const int width = MeasureText(argv[i], 40);
        std::printf("%d\n", width);
        for (int row = 0; row < 40; ++row) {
            for (int col = 0; col < width; ++col) {
                const Color c = GetImageColor(shot, col, row);
                const bool black = c.r == 0 && c.g == 0 && c.b == 0;
                if (!black && !(c.r == 245 && c.g == 245 && c.b == 245))
                    status = 2; // the font is expected to be drawn without smoothing
                std::putchar(black ? '#' : '.');
            }
            std::putchar('\n');
        }
        UnloadImage(shot);
    }
    CloseWindow();
    return status;
}
