// Writes Quindle's icon (icon.h) as files: an SVG, PNGs of the sizes given and
// a Windows icon (.ico) holding all of them.
// Usage: make_icon OUTPUT_DIR SIZE...
// It needs nothing but zlib, so that a cross-compiling build can build and run
// it on the build machine.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <zlib.h>

#include "icon.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void put32(Bytes &out, std::uint32_t value) // big-endian, as PNG has it
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void putLittle(Bytes &out, std::uint32_t value, int bytes) // little-endian, as ICO has it
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void chunk(Bytes &png, const char *type, const Bytes &data)
{
    put32(png, static_cast<std::uint32_t>(data.size()));
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    put32(png, static_cast<std::uint32_t>(
                   crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
}

// The icon at `size` pixels as an RGBA PNG.
Bytes drawPng(int size)
{
    const Bytes pixels = icon::rgba(size);
    const size_t stride = 4 * static_cast<size_t>(size);
    Bytes rows; // each row after its filter byte: none
    for (size_t row = 0; row < pixels.size(); row += stride) {
        rows.push_back(0);
        rows.insert(rows.end(), pixels.begin() + static_cast<std::ptrdiff_t>(row),
                    pixels.begin() + static_cast<std::ptrdiff_t>(row + stride));
    }

    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    Bytes packed(packedSize);
    if (compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), 9) !=
        Z_OK)
        return {};
    packed.resize(packedSize);

    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    put32(header, static_cast<std::uint32_t>(size));
    put32(header, static_cast<std::uint32_t>(size));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, no filter, no interlace
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", {});
    return png;
}

// A Windows icon holding the PNGs (which Windows reads in icons since Vista).
Bytes icoOf(const std::vector<std::pair<int, Bytes>> &pngs)
{
    Bytes ico;
    putLittle(ico, 0, 2);
    putLittle(ico, 1, 2); // an icon
    putLittle(ico, static_cast<std::uint32_t>(pngs.size()), 2);
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * pngs.size());
    for (const auto &[size, png] : pngs) {
        ico.push_back(static_cast<std::uint8_t>(size >= 256 ? 0 : size)); // 0 means 256
        ico.push_back(static_cast<std::uint8_t>(size >= 256 ? 0 : size));
        ico.push_back(0); // no palette
        ico.push_back(0);
        putLittle(ico, 1, 2);  // planes
        putLittle(ico, 32, 2); // bits per pixel
        putLittle(ico, static_cast<std::uint32_t>(png.size()), 4);
        putLittle(ico, offset, 4);
        offset += static_cast<std::uint32_t>(png.size());
    }
    for (const auto &entry : pngs)
        ico.insert(ico.end(), entry.second.begin(), entry.second.end());
    return ico;
}

bool writeFile(const std::string &path, const Bytes &data)
{
    FILE *out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    const bool written = std::fwrite(data.data(), 1, data.size(), out) == data.size();
    return std::fclose(out) == 0 && written;
}

std::string hex(icon::Colour c)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

bool writeSvg(const std::string &path)
{
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
                      "viewBox=\"0 0 16 16\" shape-rendering=\"crispEdges\">\n";
    for (const icon::Shape &s : icon::shapes)
        svg += "  <rect x=\"" + std::to_string(s.x) + "\" y=\"" + std::to_string(s.y) +
               "\" width=\"" + std::to_string(s.width) + "\" height=\"" + std::to_string(s.height) +
               "\" fill=\"" + hex(s.colour) + "\"/>\n";
    svg += "</svg>\n";
    return writeFile(path, Bytes(svg.begin(), svg.end()));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_icon OUTPUT_DIR SIZE...\n");
        return 2;
    }
    const std::string dir = argv[1];
    if (!writeSvg(dir + "/quindle.svg")) return 1;
    std::vector<std::pair<int, Bytes>> pngs;
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (!icon::drawable(size)) {
            std::fprintf(stderr, "make_icon: %s is not a multiple of %d up to 256\n", argv[i],
                         icon::grid);
            return 2;
        }
        pngs.emplace_back(size, drawPng(size));
        if (pngs.back().second.empty() ||
            !writeFile(dir + "/quindle-" + std::to_string(size) + ".png", pngs.back().second))
            return 1;
    }
    return writeFile(dir + "/quindle.ico", icoOf(pngs)) ? 0 : 1;
}
