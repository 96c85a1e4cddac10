// Draws Quindle's icon from the game's own shapes and colours, the blue square
// partly under the pink block on the game's background, as an SVG and as PNGs
// of the sizes given. Usage: make_icon OUTPUT_DIR SIZE...
// Everything lies on a 16x16 grid, so every size that is a multiple of 16 is
// drawn exactly, without smoothing.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "raylib.h"

namespace {

constexpr int grid = 16;

struct Shape {
    int x, y, width, height;
    Color color;
};

// Drawn in this order, later over earlier, as in the game.
const Shape shapes[] = {
    {0, 0, 16, 16, RAYWHITE},
    {2, 2, 6, 6, BLUE},
    {6, 5, 7, 9, PINK},
};

std::string hex(Color c)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

bool writeSvg(const std::string &path)
{
    FILE *out = std::fopen(path.c_str(), "w");
    if (out == nullptr)
        return false;
    std::fprintf(out, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
                      "viewBox=\"0 0 %d %d\" shape-rendering=\"crispEdges\">\n",
                 grid, grid);
    for (const Shape &s : shapes)
        std::fprintf(out, "  <rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\"/>\n", s.x,
                     s.y, s.width, s.height, hex(s.color).c_str());
    std::fprintf(out, "</svg>\n");
    return std::fclose(out) == 0;
}

bool writePng(const std::string &path, int size)
{
    const int scale = size / grid;
    Image image = GenImageColor(size, size, BLANK);
    for (const Shape &s : shapes)
        ImageDrawRectangle(&image, s.x * scale, s.y * scale, s.width * scale, s.height * scale,
                           s.color);
    const bool written = ExportImage(image, path.c_str());
    UnloadImage(image);
    return written;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_icon OUTPUT_DIR SIZE...\n");
        return 2;
    }
    SetTraceLogLevel(LOG_WARNING);
    const std::string dir = argv[1];
    if (!writeSvg(dir + "/quindle.svg"))
        return 1;
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size <= 0 || size % grid != 0) {
            std::fprintf(stderr, "make_icon: %s is not a multiple of %d\n", argv[i], grid);
            return 2;
        }
        if (!writePng(dir + "/quindle-" + std::to_string(size) + ".png", size))
            return 1;
    }
    return 0;
}
