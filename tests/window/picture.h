// Pictures of the game window and what can be read from them: colours, the
// blue square, and the texts in raylib's default font.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

using Rgb = std::uint32_t; // 0xRRGGBB

constexpr Rgb background = 0xF5F5F5;
constexpr Rgb squareBlue = 0x0079F1;
constexpr Rgb blockPink = 0xFF6DC2;
constexpr Rgb textBlack = 0x000000;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;

    Rgb at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

std::optional<Picture> readPng(const std::string &path);
bool writePng(const std::string &path, const Picture &picture);

// A text as raylib draws it at size 40: rows of '#' (black) and '.' (not).
struct Glyphs {
    int width = 0;
    std::vector<std::string> rows;
};

// The masks of the digits, '-' and the three labels, rendered by the real
// raylib in a helper program on the test X server.
const std::map<std::string, Glyphs> &referenceTexts();

// Whether `text` is drawn with its line box at (x, y): its black pixels, and
// no black where it has none.
bool showsText(const Picture &picture, const std::string &text, int x, int y);

// The number drawn from (x, y), read glyph by glyph; nothing if unreadable.
std::optional<std::string> readNumber(const Picture &picture, int x, int y);

// Why the picture does not show the 50x50 square with its corner at (x, y),
// covered only where the block and the texts lie over it; empty if it does.
std::string squareMismatch(const Picture &picture, int x, int y);

// The numbers the score display shows, if all three are readable.
struct Shown {
    int score = 0;
    int x = 0;
    int y = 0;
};
std::optional<Shown> readDisplay(const Picture &picture);
