// rcapture_exact - pictures of few colours encoded with exactly those colours
//
// The game draws a handful of flat colours (raylib's default font is not smoothed). A screenshot
// with at most 256 of them is saved as an indexed PNG, its palette the picture's own colours
// (rcapture_png.c); a recording picture whose changed pixels have at most 255 colours becomes a
// GIF frame with exactly those colours that holds only the rectangle that changed
// (rcapture_gif.c). Either file shows every pixel as it was drawn, and costs a fraction of
// quantising, filtering and compressing the whole RGBA picture. Pictures with more colours are
// left to raylib's own encoders. The palette is inline here: its lookup runs once a pixel.

#ifndef RCAPTURE_EXACT_H
#define RCAPTURE_EXACT_H

#include <stdbool.h>
#include <stddef.h>

#include <stdint.h>
#include <string.h>

#include "rcapture.h"

// A picture's rows, RGBA, from its top row down: pitch bytes from one to the next (negative when
// they lie bottom row first)
typedef struct CaptureRows {
    const unsigned char *top;
    ptrdiff_t pitch;
    int width;
    int height;
} CaptureRows;

// The job's pixels, which come bottom row first as OpenGL reads them unless topFirst
static inline CaptureRows RowsOf(const CaptureJob *job)
{
    ptrdiff_t rowBytes = (ptrdiff_t)job->width * 4;
    CaptureRows rows = {job->pixels, rowBytes, job->width, job->height};
    if (!job->topFirst) {
        rows.top = job->pixels + rowBytes * (job->height - 1);
        rows.pitch = -rowBytes;
    }
    return rows;
}

// The picture as an indexed PNG (its size in *size), when it has at most 256 colours; NULL when it
// has more, or without memory (rcapture_png.c)
unsigned char *EncodeIndexedPng(CaptureRows rows, int *size);

// A recording's frames with their exact colours: what the GIF shows, to encode only what changes
// (rcapture_gif.c)
typedef struct ExactGif {
    unsigned char *shown; // RGBA, top row first
    bool shownKnown;      // False until a frame of this kind is made, and after one of another
    int width;
    int height;
    unsigned char *indices;
    int16_t *codes; // LZW's table
    unsigned char *frame;
    size_t frameCapacity;
} ExactGif;

// The picture as a GIF frame shown for delay centiseconds, drawn over the frames before: 1 with
// its bytes in *frame (valid until the next call), 0 when its changed pixels have more than 255
// colours, -1 without memory
int EncodeExactGifFrame(ExactGif *gif, CaptureRows rows, int delay, const unsigned char **frame,
                        size_t *size);
void FreeExactGif(ExactGif *gif);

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

static inline void ResetPalette(Palette *palette, int limit)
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
static inline void PutColours(unsigned char *at, const Palette *palette)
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

#endif // RCAPTURE_EXACT_H
