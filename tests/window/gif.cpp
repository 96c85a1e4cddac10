/*
 * Decodes a GIF with giflib, then walks its raw bytes block by block to see whether the trailer is
 * the last one. readGif paints the images in order on one canvas and stores a copy after each, so
 * a picture also carries what earlier images left in place. Colours are kept exactly or mapped to
 * the closest of four known ones, as the caller asks.
 */
#include "gif.h"

#include <fstream>
#include <gif_lib.h>
#include <iterator>
#include <numeric>

namespace {

Rgb nearestGameColour(const GifColorType &c)
{
    Rgb best = background;
    // Negative means no colour has been measured yet; on a tie the earlier colour in the list
    // wins, as the comparison is strict.
    long bestDistance = -1;
    for (Rgb colour : {background, squareBlue, blockPink, textBlack}) {
        const long dr = long{c.Red} - long(colour >> 16);
        const long dg = long{c.Green} - long((colour >> 8) & 0xFF);
        const long db = long{c.Blue} - long(colour & 0xFF);
        const long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = colour;
            bestDistance = distance;
        }
    }
    return best;
}

// Whether the blocks of a GIF end with its trailer as the file's last byte.
bool endsAtTrailer(const std::string &gif)
{
    const auto byte = [&](size_t i) {
        return i < gif.size() ? static_cast<unsigned char>(gif[i]) : 0;
    };
    // The 6-byte signature and the 7-byte screen descriptor come first; the flags at offset 10
    // tell whether a global colour table follows.
    size_t at = 13;
    const auto skipColourTable = [&](unsigned flags) {
        // The low three bits n mean 2^(n+1) entries of three bytes: flags 0x87 skip 3 << 8 = 768
        // bytes.
        if (flags & 0x80) at += size_t{3} << ((flags & 7) + 1);
    };
    const auto skipSubBlocks = [&] {
        // A sub-block is a length byte and that many bytes of data; a zero length ends the chain.
        while (at < gif.size() && byte(at) != 0)
            at += byte(at) + size_t{1};
        ++at;
    };
    skipColourTable(byte(10));
    while (at < gif.size()) {
        switch (byte(at)) {
        case 0x3B:
            return at + 1 == gif.size();
        case 0x21:
            at += 2;
            skipSubBlocks();
            break;
        case 0x2C: {
            const unsigned flags = byte(at + 9);
            // The descriptor takes 10 bytes with its flags last; after a local colour table comes
            // the LZW code size byte, then the data.
            at += 10;
            skipColourTable(flags);
            ++at;
            skipSubBlocks();
            break;
        }
        default:
            return false;
        }
    }
    return false;
}

} // namespace

double Gif::seconds() const
{
    return std::accumulate(delays.begin(), delays.end(), 0) / 100.0;
}

std::optional<Gif> readGif(const std::string &path, GifColours read)
{
    int error = 0;
    GifFileType *file = DGifOpenFileName(path.c_str(), &error);
    if (file == nullptr) return std::nullopt;
    if (DGifSlurp(file) != GIF_OK) {
        DGifCloseFile(file, &error);
        return std::nullopt;
    }

    Gif gif;
    gif.width = file->SWidth;
    gif.height = file->SHeight;
    Picture canvas{gif.width, gif.height,
                   std::vector<Rgb>(static_cast<size_t>(gif.width * gif.height), background)};
    for (int i = 0; i < file->ImageCount; ++i) {
        const SavedImage &image = file->SavedImages[i];
        // These values stand when an image has no graphics control block: no delay and no
        // transparent index.
        GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        DGifSavedExtensionToGCB(file, i, &control);
        const ColorMapObject *colours =
            image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : file->SColorMap;
        const GifImageDesc &at = image.ImageDesc;
        for (int y = 0; y < at.Height; ++y)
            for (int x = 0; x < at.Width; ++x) {
                const int index = image.RasterBits[y * at.Width + x];
                const int cx = at.Left + x, cy = at.Top + y;
                // Transparent pixels leave the canvas as it was, and parts of an image beyond the
                // canvas are dropped.
                if (index == control.TransparentColor || colours == nullptr || cx >= gif.width ||
                    cy >= gif.height || index >= colours->ColorCount)
                    continue;
                const GifColorType &c = colours->Colors[index];
                canvas.pixels[static_cast<size_t>(cy * gif.width + cx)] =
                    read == GifColours::asStored
                        ? Rgb{c.Red} << 16 | Rgb{c.Green} << 8 | Rgb{c.Blue}
                        : nearestGameColour(c);
            }
        gif.pictures.push_back(canvas);
        gif.delays.push_back(control.DelayTime);
    }
    DGifCloseFile(file, &error);

    std::ifstream in(path, std::ios::binary);
    gif.endsAtItsTrailer =
        endsAtTrailer({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    return gif;
}
