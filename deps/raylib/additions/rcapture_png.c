// rcapture_png: screenshots, saved as PNG.
//
// A picture of at most 256 colours, as the game's are, is an indexed PNG: its palette the
// picture's own colours at the fewest bits a pixel that hold them, each row unfiltered (rows of
// flat colour need no filter). One of more is saved as raylib saves a screenshot, an RGBA PNG.

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "raylib.h"
#include "rcapture.h"
#include "rcapture_exact.h"

#if !defined(EXTERNAL_CONFIG_FLAGS)
#include "config.h"
#endif
#include "utils.h"

// stb_image_write's zlib stream (raylib's PNG writer; compiled in rtextures.c)
unsigned char *stbi_zlib_compress(unsigned char *data, int data_len, int *out_len, int quality);

// stb_image_write's fastest setting; its higher ones gain about 1 % on the game's pictures
#define PNG_DEFLATE_QUALITY 5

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

// A picture of more than 256 colours, as raylib saves one
static unsigned char *EncodeRgbaPng(CaptureJob *job, int *size)
{
    // OpenGL's rows come bottom up (a video frame's top down), and its alpha is whatever blending
    // left: a picture of the screen is top down and opaque
    const size_t rowBytes = (size_t)job->width * 4;
    for (int top = 0, bottom = job->height - 1; top <= bottom; top++, bottom--) {
        unsigned char *a = job->pixels + (size_t)top * rowBytes;
        unsigned char *b = job->pixels + (size_t)bottom * rowBytes;
        if (!job->topFirst) {
            for (size_t i = 0; i < rowBytes; i++) {
                unsigned char swap = a[i];
                a[i] = b[i];
                b[i] = swap;
            }
        }
        for (size_t i = 3; i < rowBytes; i += 4)
            a[i] = b[i] = 255;
    }
    Image image = {job->pixels, job->width, job->height, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
    return ExportImageToMemory(image, ".png", size);
}

void SaveScreenshot(CaptureJob *job, const char *folder, int *number)
{
    int size = 0;
    unsigned char *png = EncodeIndexedPng(RowsOf(job), &size);
    if (png == NULL) png = EncodeRgbaPng(job, &size);
    CaptureFile file = {0};
    if (CreateCaptureFile(&file, "%s/screenshot%03i.png", folder, number, png, (size_t)size, false))
        TRACELOG(LOG_INFO, "SYSTEM: [%s] Screenshot taken successfully", file.path);
    else
        TRACELOG(LOG_WARNING, "SYSTEM: [%s] Screenshot could not be saved: %s", file.path,
                 strerror(errno));
    RL_FREE(png);
}
