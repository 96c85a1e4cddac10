/*
 * Turns window captures into facts a test can assert: it converts between PNG files and packed
 * pixels, recognises text by comparing pixels with reference masks, and checks where the blue
 * square lies. The masks come from a helper process, run at the first lookup and kept for the rest
 * of the run, so text reading needs a working test display while the PNG and square checks do not.
 * Reading the score display builds on reading single numbers, which in turn builds on exact mask
 * matches.
 */
#include "picture.h"

#include <png.h>
#include <sstream>
#include <stdexcept>

#include "process.h"
#include "x_server.h"

constexpr int lineHeight = 40;
constexpr int glyphSpacing = 4; // font size 40 over the default font's 10
const int textLines[] = {50, 150, 250};

std::optional<Picture> readPng(const std::string &path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
    image.format = PNG_FORMAT_RGB;
    // The size macro counts channels from `format`, so the format must be set first: 1280x720 in
    // RGB gives 2,764,800 bytes.
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return std::nullopt;
    Picture picture;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    // Three bytes make one pixel: 0x00, 0x79, 0xF1 become 0x0079F1.
    for (size_t i = 0; i + 2 < bytes.size(); i += 3)
        picture.pixels.push_back(Rgb{bytes[i]} << 16 | Rgb{bytes[i + 1]} << 8 | bytes[i + 2]);
    return picture;
}

bool writePng(const std::string &path, const Picture &picture)
{
    std::vector<png_byte> bytes;
    for (Rgb pixel : picture.pixels) {
        // The cast keeps the low eight bits, so 0x0079F1 is written as 0x00, 0x79, 0xF1.
        bytes.push_back(static_cast<png_byte>(pixel >> 16));
        bytes.push_back(static_cast<png_byte>(pixel >> 8));
        bytes.push_back(static_cast<png_byte>(pixel));
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr) != 0;
}

namespace {

const char *const digitsAndMinus[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "-"};

std::map<std::string, Glyphs> renderReferenceTexts()
{
    // The helper prints its masks in argument order, so this same list drives the parsing below.
    std::vector<std::string> texts(std::begin(digitsAndMinus), std::end(digitsAndMinus));
    texts.insert(texts.end(), {"Score =", "Xpos =", "YPos ="});
    // The reference is drawn with the full OpenGL, whatever the game is given.
    Process helper(
        GLYPH_SHEET_EXE, texts,
        {"DISPLAY=" + testDisplay(), "MESA_GL_VERSION_OVERRIDE", "MESA_EXTENSION_OVERRIDE"});
    const Finished done = helper.finish(30);
    // The helper exits with 2 when it meets a pixel neither black nor background, so a smoothed
    // font is refused here too.
    if (!done.exited || done.status != 0)
        throw std::runtime_error("glyph_sheet failed:\n" + done.out + done.err);

    // Per text: a line with its width, then its 40 rows.
    std::map<std::string, Glyphs> glyphs;
    std::istringstream in(done.out);
    for (const std::string &text : texts) {
        Glyphs &g = glyphs[text];
        in >> g.width;
        g.rows.resize(lineHeight);
        for (std::string &row : g.rows)
            in >> row;
        // A failed read leaves the stream failed, so output that stops early is caught at this
        // text or a later one.
        if (!in || g.width <= 0 || g.rows.back().size() != static_cast<size_t>(g.width))
            throw std::runtime_error("glyph_sheet printed no mask for \"" + text + "\"");
    }
    return glyphs;
}

// Only black against not black is compared, so text still matches where it lies over the square or
// the block. The bounds come first because `at` checks none.
bool matches(const Picture &picture, const Glyphs &g, int x, int y)
{
    if (x < 0 || y < 0 || x + g.width > picture.width || y + lineHeight > picture.height)
        return false;
    for (int row = 0; row < lineHeight; ++row)
        for (int col = 0; col < g.width; ++col)
            if ((g.rows[static_cast<size_t>(row)][static_cast<size_t>(col)] == '#') !=
                (picture.at(x + col, y + row) == textBlack))
                return false;
    return true;
}

// Columns are clipped at the right edge but rows are not: callers first need a match at the same
// `y`.
bool blackInColumns(const Picture &picture, int x, int width, int y)
{
    for (int col = x; col < x + width && col < picture.width; ++col)
        for (int row = y; row < y + lineHeight; ++row)
            if (picture.at(col, row) == textBlack) return true;
    return false;
}

bool insideBlock(int x, int y)
{
    return 500 <= x && x < 600 && 500 <= y && y < 650;
}

bool onTextLine(int y)
{
    for (int line : textLines)
        if (line <= y && y < line + lineHeight) return true;
    return false;
}

} // namespace

const std::map<std::string, Glyphs> &referenceTexts()
{
    // If rendering throws, the static stays uninitialised and the next call tries again.
    static const std::map<std::string, Glyphs> glyphs = renderReferenceTexts();
    return glyphs;
}

bool showsText(const Picture &picture, const std::string &text, int x, int y)
{
    return matches(picture, referenceTexts().at(text), x, y);
}

std::optional<std::string> readNumber(const Picture &picture, int x, int y)
{
    std::string number;
    // Each round takes the widest glyph that matches and has a blank gap after it, so a narrower
    // mask cannot win over a wider one that also fits. A glyph 20 wide at 710 puts the next at
    // 734.
    for (;;) {
        const Glyphs *best = nullptr;
        const char *bestText = nullptr;
        for (const char *digit : digitsAndMinus) {
            const Glyphs &g = referenceTexts().at(digit);
            if (matches(picture, g, x, y) &&
                !blackInColumns(picture, x + g.width, glyphSpacing, y) &&
                (best == nullptr || g.width > best->width)) {
                best = &g;
                bestText = digit;
            }
        }
        if (best == nullptr) break;
        number += bestText;
        x += best->width + glyphSpacing;
    }
    // Anything black left over is not a number.
    if (number.empty() || blackInColumns(picture, x, 64, y)) return std::nullopt;
    return number;
}

std::string squareMismatch(const Picture &picture, int x, int y)
{
    std::ostringstream why;
    int blue = 0;
    for (int row = 0; row < picture.height; ++row) {
        for (int col = 0; col < picture.width; ++col) {
            const bool inSquare = x <= col && col < x + 50 && y <= row && row < y + 50;
            const Rgb pixel = picture.at(col, row);
            if (pixel == squareBlue) {
                ++blue;
                if (!inSquare) {
                    why << "blue at (" << col << "," << row << ") outside the square";
                    return why.str();
                }
            } else if (inSquare && !(pixel == blockPink && insideBlock(col, row)) &&
                       !(pixel == textBlack && onTextLine(row))) {
                // Pink is excused only within the block and black only on text rows. A square at y
                // 300 covers rows 300 to 349, below the last text line's 250 to 289, so black
                // there is reported.
                why << "(" << col << "," << row << ") in the square is " << std::hex << pixel;
                return why.str();
            }
        }
    }
    // Wholly on the block, the square shows nowhere: the block is drawn over it.
    const bool underTheBlock = insideBlock(x, y) && insideBlock(x + 49, y + 49);
    // Only corners with x from 500 to 550 and y from 500 to 600 are excused, so a square wholly
    // outside the picture fails here.
    if (blue == 0 && !underTheBlock) return "no blue pixel at all";
    return "";
}

std::optional<Shown> readDisplay(const Picture &picture)
{
    const std::optional<std::string> score = readNumber(picture, 710, 50);
    const std::optional<std::string> x = readNumber(picture, 710, 150);
    const std::optional<std::string> y = readNumber(picture, 710, 250);
    if (!score || !x || !y) return std::nullopt;
    return Shown{std::stoi(*score), std::stoi(*x), std::stoi(*y)};
}
