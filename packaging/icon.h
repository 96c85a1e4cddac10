// Quindle's icon, drawn from the game's own shapes and colours: the blue
// square partly under the pink block on the game's background. The one source
// of every picture of it: the installed SVG and PNGs, the Windows icon and the
// icons the game's window carries.
// Everything lies on a 16x16 grid, so every size that is a multiple of 16 is
// drawn exactly, without smoothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace icon {

constexpr int grid = 16;

struct Colour {
    std::uint8_t r, g, b;
};

struct Shape {
    int x, y, width, height;
    Colour colour;
};

// Drawn in this order, later over earlier, as in the game: its background
// (RAYWHITE), the square (BLUE) and the block (PINK).
constexpr Shape shapes[] = {
    {0, 0, 16, 16, {245, 245, 245}},
    {2, 2, 6, 6, {0, 121, 241}},
    {6, 5, 7, 9, {255, 109, 194}},
};

// The sizes the icon is made in, from a task bar's to a launcher's.
constexpr int sizes[] = {16, 32, 48, 64, 128, 256};

// Whether the icon can be drawn exactly at `size` pixels.
constexpr bool drawable(int size)
{
    return size > 0 && size <= 256 && size % grid == 0;
}

// The icon at `size` pixels (drawable), as rows of RGBA bytes, top row first.
inline std::vector<std::uint8_t> rgba(int size)
{
    const int scale = size / grid;
    const size_t stride = 4 * static_cast<size_t>(size);
    std::vector<std::uint8_t> pixels(stride * static_cast<size_t>(size), 0);
    for (const Shape &s : shapes)
        for (int y = s.y * scale; y < (s.y + s.height) * scale; ++y)
            for (int x = s.x * scale; x < (s.x + s.width) * scale; ++x) {
                std::uint8_t *pixel =
                    &pixels[static_cast<size_t>(y) * stride + 4 * static_cast<size_t>(x)];
                pixel[0] = s.colour.r;
                pixel[1] = s.colour.g;
                pixel[2] = s.colour.b;
                pixel[3] = 255;
            }
    return pixels;
}

} // namespace icon
