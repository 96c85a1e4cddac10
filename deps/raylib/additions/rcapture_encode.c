// rcapture_encode: pictures of few colours encoded with exactly those colours.
//
// The game draws a handful of flat colours (raylib's default font is not smoothed). A screenshot
// with at most 256 of them is saved as an indexed PNG, its palette the picture's own colours, at
// the fewest bits a pixel that hold them; a recording picture whose changed pixels have at most
// 255 colours becomes a GIF frame with exactly those colours that holds only the rectangle that
// changed since the picture before, its unchanged pixels transparent. Either file shows every
// pixel as it was drawn, and costs a fraction of quantising, filtering and compressing the whole
// RGBA picture. Pictures with more colours are left to raylib's own encoders.

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "raylib.h"
#include "rcapture.h"

// stb_image_write's zlib stream (raylib's PNG writer; compiled in rtextures.c)
unsigned char *stbi_zlib_compress(unsigned char *data, int data_len, int *out_len, int quality);

// stb_image_write's fastest setting; its higher ones gain about 1 % on the game's pictures
#define PNG_DEFLATE_QUALITY 5

// GIF's LZW codes are at most 12 bits
#define LZW_CODES 4096

// Open addressing from a colour to its palette index: twice the slots a palette can fill
#define PALETTE_SLOTS 512

typedef struct Palette {
    int count;
    int limit;                     // The most colours it may take
    uint32_t colours[256];         // 0xBBGGRR
    uint32_t slots[PALETTE_SLOTS]; // A colour + 1; 0 for a free slot
    unsigned char slotIndex[PALETTE_SLOTS];
    uint32_t last; // The colour looked up last (pictures come in runs of one colour) ...
    int lastIndex; // ... and its index, -1 before the first
} Palette;

static void ResetPalette(Palette *palette, int limit)
{
    palette->count = 0;
    palette->limit = limit;
    palette->lastIndex = -1;
    memset(palette->slots, 0, sizeof(palette->slots));
}

static inline uint32_t ColourAt(const unsigned char *pixel)
{
    return (uint32_t)pixel[0] | ((uint32_t)pixel[1] << 8) | ((uint32_t)pixel[2] << 16);
}

// The colour's index, added if new; -1 when the palette is full
static inline int PaletteIndex(Palette *palette, uint32_t colour)
{
    if ((palette->lastIndex >= 0) && (colour == palette->last)) return palette->lastIndex;
    unsigned int slot = (unsigned int)((colour * 2654435761u) >> 23) % PALETTE_SLOTS;
    while ((palette->slots[slot] != 0) && (palette->slots[slot] != colour + 1))
        slot = (slot + 1) % PALETTE_SLOTS;
    if (palette->slots[slot] == 0) {
        if (palette->count == palette->limit) return -1;
        palette->slots[slot] = colour + 1;
        palette->slotIndex[slot] = (unsigned char)palette->count;
        palette->colours[palette->count++] = colour;
    }
    palette->last = colour;
    palette->lastIndex = palette->slotIndex[slot];
    return palette->lastIndex;
}

// The palette's colours as RGB triples at `at`
static void PutColours(unsigned char *at, const Palette *palette)
{
    for (int i = 0; i < palette->count; i++) {
        at[i * 3] = (unsigned char)palette->colours[i];
        at[i * 3 + 1] = (unsigned char)(palette->colours[i] >> 8);
        at[i * 3 + 2] = (unsigned char)(palette->colours[i] >> 16);
    }
}

static inline const unsigned char *RowAt(CaptureRows rows, int y)
{
    return rows.top + (ptrdiff_t)y * rows.pitch;
}

CaptureRows RowsOf(const CaptureJob *job)
{
    ptrdiff_t rowBytes = (ptrdiff_t)job->width * 4;
    CaptureRows rows = {job->pixels, rowBytes, job->width, job->height};
    if (!job->topFirst) {
        rows.top = job->pixels + rowBytes * (job->height - 1);
        rows.pitch = -rowBytes;
    }
    return rows;
}

//----------------------------------------------------------------------------------
// PNG
//----------------------------------------------------------------------------------

static uint32_t Crc32(uint32_t crc, const unsigned char *bytes, size_t size)
{
    // The reflected polynomial 0xEDB88320, four bits at a time
    static const uint32_t table[16] = {0x00000000, 0x1DB71064, 0x3B6E20C8, 0x26D930AC,
                                       0x76DC4190, 0x6B6B51F4, 0x4DB26158, 0x5005713C,
                                       0xEDB88320, 0xF00F9344, 0xD6D6A3E8, 0xCB61B38C,
                                       0x9B64C2B0, 0x86D3D2D4, 0xA00AE278, 0xBDBDF21C};
    crc = ~crc;
    for (size_t i = 0; i < size; i++) {
        crc ^= bytes[i];
        crc = (crc >> 4) ^ table[crc & 15];
        crc = (crc >> 4) ^ table[crc & 15];
    }
    return ~crc;
}

static unsigned char *PutBigEndian(unsigned char *at, uint32_t value)
{
    at[0] = (unsigned char)(value >> 24);
    at[1] = (unsigned char)(value >> 16);
    at[2] = (unsigned char)(value >> 8);
    at[3] = (unsigned char)value;
    return at + 4;
}

// A chunk of `size` data bytes, already in place after its length and type
static unsigned char *FinishChunk(unsigned char *chunk, const char *type, size_t size)
{
    PutBigEndian(chunk, (uint32_t)size);
    memcpy(chunk + 4, type, 4);
    return PutBigEndian(chunk + 8 + size, Crc32(0, chunk + 4, size + 4));
}

unsigned char *EncodeIndexedPng(CaptureRows rows, int *size)
{
    const int width = rows.width;
    const int height = rows.height;
    Palette palette;
    ResetPalette(&palette, 256);
    unsigned char *indices = RL_MALLOC((size_t)width * (size_t)height);
    if (indices == NULL) return NULL;
    for (int y = 0; y < height; y++) {
        const unsigned char *row = RowAt(rows, y);
        unsigned char *out = indices + (size_t)y * (size_t)width;
        for (int x = 0; x < width; x++) {
            int index = PaletteIndex(&palette, ColourAt(row + (size_t)x * 4));
            if (index < 0) {
                RL_FREE(indices);
                return NULL;
            }
            out[x] = (unsigned char)index;
        }
    }

    // Each row: its filter (none: rows of flat colour need no other), then its pixels packed
    // at 1, 2, 4 or 8 bits, the leftmost in the highest bits
    const int depth = (palette.count <= 2)    ? 1
                      : (palette.count <= 4)  ? 2
                      : (palette.count <= 16) ? 4
                                              : 8;
    const size_t rowBytes = 1 + ((size_t)width * (size_t)depth + 7) / 8;
    const size_t packedSize = rowBytes * (size_t)height;
    unsigned char *packed = RL_CALLOC(packedSize, 1);
    if (packed == NULL) {
        RL_FREE(indices);
        return NULL;
    }
    for (int y = 0; y < height; y++) {
        const unsigned char *in = indices + (size_t)y * (size_t)width;
        unsigned char *out = packed + (size_t)y * rowBytes + 1;
        int shift = 8 - depth;
        for (int x = 0; x < width; x++) {
            *out |= (unsigned char)(in[x] << shift);
            shift -= depth;
            if (shift < 0) {
                shift = 8 - depth;
                out++;
            }
        }
    }
    RL_FREE(indices);

    int zlibSize = 0;
    unsigned char *zlib =
        stbi_zlib_compress(packed, (int)packedSize, &zlibSize, PNG_DEFLATE_QUALITY);
    RL_FREE(packed);
    if (zlib == NULL) return NULL;

    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const size_t paletteBytes = (size_t)palette.count * 3;
    const size_t total =
        sizeof(signature) + (12 + 13) + (12 + paletteBytes) + (12 + (size_t)zlibSize) + 12;
    unsigned char *png = RL_MALLOC(total);
    if (png != NULL) {
        unsigned char *at = png;
        memcpy(at, signature, sizeof(signature));
        at += sizeof(signature);

        unsigned char *header = at + 8;
        PutBigEndian(header, (uint32_t)width);
        PutBigEndian(header + 4, (uint32_t)height);
        header[8] = (unsigned char)depth;
        header[9] = 3; // indexed colour
        header[10] = header[11] = header[12] = 0;
        at = FinishChunk(at, "IHDR", 13);

        PutColours(at + 8, &palette);
        at = FinishChunk(at, "PLTE", paletteBytes);

        memcpy(at + 8, zlib, (size_t)zlibSize);
        at = FinishChunk(at, "IDAT", (size_t)zlibSize);
        at = FinishChunk(at, "IEND", 0);
        *size = (int)(at - png);
    }
    RL_FREE(zlib);
    return png;
}

//----------------------------------------------------------------------------------
// GIF frames
//----------------------------------------------------------------------------------

// LZW codes packed into GIF's data sub-blocks of up to 255 bytes, each after its length
typedef struct CodeWriter {
    unsigned char *out;
    unsigned char *block; // The length byte of the sub-block being filled
    int blockSize;
    uint32_t bits;
    int bitCount;
} CodeWriter;

static inline void PutByte(CodeWriter *writer, unsigned char byte)
{
    if (writer->blockSize == 255) {
        *writer->block = 255;
        writer->block = writer->out++;
        writer->blockSize = 0;
    }
    *writer->out++ = byte;
    writer->blockSize++;
}

static inline void PutCode(CodeWriter *writer, int code, int size)
{
    writer->bits |= (uint32_t)code << writer->bitCount;
    writer->bitCount += size;
    while (writer->bitCount >= 8) {
        PutByte(writer, (unsigned char)writer->bits);
        writer->bits >>= 8;
        writer->bitCount -= 8;
    }
}

// Compresses `count` indices below `colours` into sub-blocks at out, ended by the empty one;
// returns where they end. codes has room for LZW_CODES * colours entries.
static unsigned char *CompressIndices(const unsigned char *indices, size_t count, int colours,
                                      int minCodeSize, int16_t *codes, unsigned char *out)
{
    const int clear = 1 << minCodeSize;
    CodeWriter writer = {out + 1, out, 0, 0, 0};
    // codes[prefix * colours + index]: the code of the string prefix followed by index, or -1
    const size_t tableBytes = (size_t)LZW_CODES * (size_t)colours * sizeof(int16_t);
    memset(codes, 0xFF, tableBytes);
    int next = clear + 2;
    int size = minCodeSize + 1;
    PutCode(&writer, clear, size);

    int prefix = indices[0];
    for (size_t i = 1; i < count; i++) {
        int index = indices[i];
        int16_t *entry = &codes[(size_t)prefix * (size_t)colours + (size_t)index];
        if (*entry >= 0) {
            prefix = *entry;
            continue;
        }
        PutCode(&writer, prefix, size);
        *entry = (int16_t)next++;
        // A decoder adds each entry a code later than this: it widens its codes when its next
        // entry would need the wider size, which is a code after the entry that did here
        if ((next > (1 << size)) && (size < 12)) size++;
        if (next == LZW_CODES) {
            PutCode(&writer, clear, size);
            memset(codes, 0xFF, tableBytes);
            next = clear + 2;
            size = minCodeSize + 1;
        }
        prefix = index;
    }
    PutCode(&writer, prefix, size);
    // Reading that last code the decoder adds the entry this side added before it, and may have
    // widened its codes for it
    if ((next == (1 << size)) && (size < 12)) size++;
    PutCode(&writer, clear + 1, size);
    if (writer.bitCount > 0) PutByte(&writer, (unsigned char)writer.bits);

    if (writer.blockSize > 0) {
        *writer.block = (unsigned char)writer.blockSize;
        *writer.out++ = 0;
    } else {
        *writer.block = 0; // the sub-block started is the terminator
    }
    return writer.out;
}

// The first pixel whose colour differs in the two rows (a difference in alpha alone is none), or
// `width` if none
static int FirstDifference(const unsigned char *a, const unsigned char *b, int width)
{
    int x = 0;
    // Two pixels at a time (WebAssembly has no vector compare here)
    for (; x + 2 <= width; x += 2) {
        uint64_t wa, wb;
        memcpy(&wa, a + (size_t)x * 4, 8);
        memcpy(&wb, b + (size_t)x * 4, 8);
        if (wa != wb) break;
    }
    for (; x < width; x++)
        if (ColourAt(a + (size_t)x * 4) != ColourAt(b + (size_t)x * 4)) return x;
    return width;
}

static int LastDifference(const unsigned char *a, const unsigned char *b, int width)
{
    int x = width - 1;
    while ((x >= 0) && (ColourAt(a + (size_t)x * 4) == ColourAt(b + (size_t)x * 4)))
        x--;
    return x;
}

static bool PrepareExactGif(ExactGif *gif, int width, int height)
{
    if ((gif->shown != NULL) && (gif->width == width) && (gif->height == height)) return true;
    FreeExactGif(gif);
    const size_t pixels = (size_t)width * (size_t)height;
    // Frame: its control, descriptor, colour table and code size; the codes, at most 12 bits a
    // pixel and a clear code every 4093, in sub-blocks of 255 bytes
    const size_t codeBytes = (pixels + pixels / (LZW_CODES - 3) + 4) * 12 / 8 + 1;
    gif->frameCapacity = 8 + 10 + 256 * 3 + 1 + codeBytes + codeBytes / 255 + 2;
    gif->shown = RL_MALLOC(pixels * 4);
    gif->indices = RL_MALLOC(pixels);
    gif->codes = RL_MALLOC((size_t)LZW_CODES * 256 * sizeof(int16_t));
    gif->frame = RL_MALLOC(gif->frameCapacity);
    gif->width = width;
    gif->height = height;
    gif->shownKnown = false;
    if ((gif->shown == NULL) || (gif->indices == NULL) || (gif->codes == NULL) ||
        (gif->frame == NULL)) {
        FreeExactGif(gif);
        return false;
    }
    return true;
}

int EncodeExactGifFrame(ExactGif *gif, CaptureRows rows, int delay, const unsigned char **frame,
                        size_t *size)
{
    const int width = rows.width;
    const int height = rows.height;
    if (!PrepareExactGif(gif, width, height)) return -1;
    const size_t rowBytes = (size_t)width * 4;

    // The rectangle that changed since the picture shown; the whole picture when that is not
    // known exactly
    int top = 0, bottom = height - 1, left = 0, right = width - 1;
    if (gif->shownKnown) {
        top = height;
        bottom = -1;
        left = width;
        right = -1;
        for (int y = 0; y < height; y++) {
            const unsigned char *row = RowAt(rows, y);
            const unsigned char *shown = gif->shown + (size_t)y * rowBytes;
            int first = FirstDifference(row, shown, width);
            if (first == width) continue;
            int last = LastDifference(row, shown, width);
            if (top == height) top = y;
            bottom = y;
            if (first < left) left = first;
            if (last > right) right = last;
        }
        // Nothing changed: one transparent pixel
        if (bottom < 0) top = bottom = left = right = 0;
    }
    const int areaWidth = right - left + 1;
    const int areaHeight = bottom - top + 1;

    // Index 0 is transparent: the pixel as shown before
    Palette palette;
    ResetPalette(&palette, 255);
    unsigned char *index = gif->indices;
    for (int y = top; y <= bottom; y++) {
        const unsigned char *row = RowAt(rows, y) + (size_t)left * 4;
        const unsigned char *shown = gif->shown + (size_t)y * rowBytes + (size_t)left * 4;
        for (int x = 0; x < areaWidth; x++) {
            uint32_t colour = ColourAt(row + (size_t)x * 4);
            if (gif->shownKnown && (colour == ColourAt(shown + (size_t)x * 4))) {
                *index++ = 0;
                continue;
            }
            int found = PaletteIndex(&palette, colour);
            if (found < 0) return 0;
            *index++ = (unsigned char)(found + 1);
        }
    }
    const int colours = palette.count + 1;
    int tableBits = 2; // LZW's smallest code size
    while ((1 << tableBits) < colours)
        tableBits++;

    unsigned char *at = gif->frame;
    // Graphic control: shown for `delay`, then kept under the next; index 0 transparent
    const unsigned char control[8] = {
        0x21, 0xF9, 0x04, 0x05, (unsigned char)delay, (unsigned char)(delay >> 8), 0, 0};
    memcpy(at, control, sizeof(control));
    at += sizeof(control);
    const int place[4] = {left, top, areaWidth, areaHeight};
    *at++ = 0x2C;
    for (int i = 0; i < 4; i++) {
        *at++ = (unsigned char)place[i];
        *at++ = (unsigned char)(place[i] >> 8);
    }
    *at++ = (unsigned char)(0x80 | (tableBits - 1)); // a local colour table of 2^tableBits
    memset(at, 0, (size_t)3 << tableBits);
    PutColours(at + 3, &palette); // after the transparent index 0
    at += (size_t)3 << tableBits;
    *at++ = (unsigned char)tableBits;
    at = CompressIndices(gif->indices, (size_t)areaWidth * (size_t)areaHeight, colours, tableBits,
                         gif->codes, at);

    // What the GIF shows now: this picture (outside the rectangle it already was)
    for (int y = top; y <= bottom; y++)
        memcpy(gif->shown + (size_t)y * rowBytes + (size_t)left * 4,
               RowAt(rows, y) + (size_t)left * 4, (size_t)areaWidth * 4);
    gif->shownKnown = true;

    *frame = gif->frame;
    *size = (size_t)(at - gif->frame);
    return 1;
}

void FreeExactGif(ExactGif *gif)
{
    RL_FREE(gif->shown);
    RL_FREE(gif->indices);
    RL_FREE(gif->codes);
    RL_FREE(gif->frame);
    memset(gif, 0, sizeof(*gif));
}
