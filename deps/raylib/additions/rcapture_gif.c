// rcapture_gif: recordings, written as GIF while they run.
//
// Each picture is a frame shown for as long as the picture was on the screen: it is written once
// the next picture (or the recording's end) says how long that was, in whole centiseconds counted
// from the first picture so that their rounding never adds up. A picture whose changed pixels have
// at most 255 colours, as the game's have, is a frame of exactly those colours that holds only the
// rectangle that changed since the picture before, its unchanged pixels transparent; one of more is
// quantised by raylib's GIF encoder (msf_gif), whose frames go into this file as they come out of
// its own stream.
//
// The file is made once it holds a picture, so that it is never seen without one, and from then on
// each frame goes in before its trailer: it is a whole GIF at every moment.

#include <errno.h>
#include <math.h>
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

#include "external/msf_gif.h"

// msf_gif's deepest colour quantisation (5, 6 and 5 bits), as raylib records
#define GIF_BIT_DEPTH 16
// GIF delays are whole centiseconds; viewers show anything under 2 as a tenth of a second
#define GIF_SHORTEST_DELAY 2
#define GIF_LONGEST_DELAY 65535

// GIF's LZW codes are at most 12 bits
#define LZW_CODES 4096

// The GIF's header: the screen (no global colour table), and the loop (forever)
#define GIF_HEADER_SIZE 32

//----------------------------------------------------------------------------------
// Frames of exact colours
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

//----------------------------------------------------------------------------------
// The recording
//----------------------------------------------------------------------------------

// The recording being written: the worker's alone
static struct {
    bool active;
    int serial;  // Which recording, counted as they are started
    int stopped; // The last one that had to stop
    int width;
    int height;
    const char *folder;
    int *number;
    CaptureFile file; // Made with the first frame written
    bool made;
    int error; // errno of the write that failed
    // The newest frame waits for the next before it is written: held here when it has exact
    // colours, or in the quantiser when it was quantised
    unsigned char *held;
    size_t heldSize;
    size_t heldCapacity;
    MsfGifState quantiser;
    bool quantising;      // The quantiser holds the newest frame
    size_t quantiserSkip; // Bytes of its stream's header not yet passed over
    ExactGif exact;
    CaptureJob *shown; // The newest picture, encoded once it is known how long it was shown
    double start;      // When the first picture was taken
    int written;       // Centiseconds of pictures encoded
} gif = {0};

static void PutHeader(unsigned char *at, int width, int height)
{
    // The screen (its size at 6, no global colour table), then the loop (forever)
    static const char header[GIF_HEADER_SIZE + 1] = "GIF89a\0\0\0\0\x70\0\0"
                                                    "\x21\xFF\x0BNETSCAPE2.0\x03\x01\0\0\0";
    memcpy(at, header, GIF_HEADER_SIZE);
    at[6] = (unsigned char)width;
    at[7] = (unsigned char)(width >> 8);
    at[8] = (unsigned char)height;
    at[9] = (unsigned char)(height >> 8);
}

// Put a frame into the file, making the file with the first
static bool WriteFrame(const unsigned char *frame, size_t size)
{
    if (gif.made) {
        if (InsertBeforeTrailer(&gif.file, frame, size)) return true;
        gif.error = errno;
        return false;
    }
    const size_t total = GIF_HEADER_SIZE + size + 1;
    unsigned char *whole = RL_MALLOC(total);
    if (whole != NULL) {
        PutHeader(whole, gif.width, gif.height);
        memcpy(whole + GIF_HEADER_SIZE, frame, size);
        whole[total - 1] = GIF_TRAILER;
    }
    gif.made = CreateCaptureFile(&gif.file, "%s/screenrec%03i.gif", gif.folder, gif.number, whole,
                                 total, true);
    if (!gif.made) gif.error = errno;
    RL_FREE(whole);
    if (gif.made) {
        const char *name = strrchr(gif.file.path, '/');
        TRACELOG(LOG_INFO, "SYSTEM: Start animated GIF recording: %s",
                 (name != NULL) ? name + 1 : gif.file.path);
    }
    return gif.made;
}

// The quantiser's stream is a GIF of its own, with the same header as this one: what comes after
// that header, up to its trailer, is its frames. A frame ends with its empty sub-block, so a last
// byte that is a trailer ends the stream.
static size_t TakeQuantisedFrames(const void *buffer, size_t size, size_t count, void *stream)
{
    (void)stream;
    const unsigned char *bytes = buffer;
    size_t total = size * count;
    size_t skip = (total < gif.quantiserSkip) ? total : gif.quantiserSkip;
    gif.quantiserSkip -= skip;
    bytes += skip;
    total -= skip;
    if ((total > 0) && (bytes[total - 1] == GIF_TRAILER)) total--;
    if (total == 0) return count;
    return WriteFrame(bytes, total) ? count : 0;
}

// Write the frame held back, wherever it is
static bool WriteHeldFrame(void)
{
    if (gif.quantising) {
        gif.quantising = false;
        return msf_gif_end_to_file(&gif.quantiser);
    }
    bool written = (gif.heldSize == 0) || WriteFrame(gif.held, gif.heldSize);
    gif.heldSize = 0;
    return written;
}

// Write the frame held back, and hold this one instead
static bool HoldFrame(const unsigned char *frame, size_t size)
{
    if (!WriteHeldFrame()) return false;
    if (gif.heldCapacity < size) {
        RL_FREE(gif.held);
        gif.held = RL_MALLOC(size);
        gif.heldCapacity = (gif.held != NULL) ? size : 0;
        if (gif.held == NULL) return false;
    }
    memcpy(gif.held, frame, size);
    gif.heldSize = size;
    return true;
}

// The picture quantised into a frame, which the quantiser holds until its next; it leaves pixels
// that match its own frame before transparent, so it starts afresh after a frame of exact colours
static bool QuantisePicture(CaptureJob *picture, int delay)
{
    gif.exact.shownKnown = false;
    if (!gif.quantising) {
        if (!WriteHeldFrame()) return false;
        if (!msf_gif_begin_to_file(&gif.quantiser, gif.width, gif.height, TakeQuantisedFrames,
                                   NULL))
            return false;
        gif.quantising = true;
        gif.quantiserSkip = GIF_HEADER_SIZE;
    }
    // A negative pitch reads rows that come bottom up top down; on failure msf_gif has let go of
    // all it held
    gif.quantising = msf_gif_frame_to_file(&gif.quantiser, picture->pixels, delay, GIF_BIT_DEPTH,
                                           (picture->topFirst ? 1 : -1) * picture->width * 4);
    return gif.quantising;
}

// Encode the picture shown until `until`, with how long it was shown
static bool EncodeShownPicture(double until)
{
    CaptureJob *picture = gif.shown;
    int due = (int)floor((until - gif.start) * 100.0 + 0.5);
    int delay = due - gif.written;
    if (delay < GIF_SHORTEST_DELAY) delay = GIF_SHORTEST_DELAY;
    if (delay > GIF_LONGEST_DELAY) delay = GIF_LONGEST_DELAY;
    gif.written += delay;

    const unsigned char *frame = NULL;
    size_t size = 0;
    int exact = EncodeExactGifFrame(&gif.exact, RowsOf(picture), delay, &frame, &size);
    bool encoded = (exact > 0)    ? HoldFrame(frame, size)
                   : (exact == 0) ? QuantisePicture(picture, delay)
                                  : false;
    gif.shown = NULL;
    ReturnCaptureJob(picture);
    return encoded;
}

// Let go of the pictures the recording holds: the newest one, and the frames made of them
static void DropPictures(void)
{
    if (gif.shown != NULL) ReturnCaptureJob(gif.shown);
    gif.shown = NULL;
    if (gif.quantising) msf_gif_free(msf_gif_end(&gif.quantiser));
    gif.quantising = false;
    gif.heldSize = 0;
    FreeExactGif(&gif.exact);
}

// The recording cannot go on: a file made is kept, with the pictures it holds
static void StopRecording(const char *why)
{
    if (gif.made) {
        CloseCaptureFile(&gif.file);
        TRACELOG(LOG_WARNING, "SYSTEM: [%s] Animated GIF recording stopped early: %s",
                 gif.file.path, why);
    } else if (gif.file.path[0] != '\0') {
        TRACELOG(LOG_WARNING, "SYSTEM: [%s] Animated GIF recording could not be saved: %s",
                 gif.file.path, why);
    } else {
        TRACELOG(LOG_WARNING, "SYSTEM: Animated GIF recording could not be saved: %s", why);
    }
    DropPictures();
    gif.active = false;
    gif.stopped = gif.serial;
}

// Why a frame could not be written: the file, or memory
static const char *WriteError(void)
{
    return strerror((gif.error != 0) ? gif.error : ENOMEM);
}

void StartRecording(const CaptureJob *job, const char *folder, int *number)
{
    gif.serial++;
    gif.active = true;
    gif.width = job->width;
    gif.height = job->height;
    gif.folder = folder;
    gif.number = number;
    gif.made = false;
    gif.file.path[0] = '\0';
    gif.error = 0;
    gif.heldSize = 0;
    gif.quantising = false;
    gif.exact.shownKnown = false;
    gif.shown = NULL;
    gif.written = 0;
}

bool AddPicture(CaptureJob *job)
{
    // A window resized while recording: the GIF keeps its size, the picture is left out
    if (!gif.active || (job->width != gif.width) || (job->height != gif.height)) return true;
    if (gif.shown == NULL)
        gif.start = job->time;
    else if (!EncodeShownPicture(job->time)) {
        StopRecording(WriteError());
        return true;
    }
    gif.shown = job;
    return false;
}

void FinishRecording(const CaptureJob *job)
{
    if (!gif.active) return;
    if (gif.shown == NULL) {
        StopRecording("no picture could be taken");
        return;
    }
    if (!EncodeShownPicture(job->time) || !WriteHeldFrame()) {
        StopRecording(WriteError());
        return;
    }
    gif.active = false;
    FreeExactGif(&gif.exact);
    if (CloseCaptureFile(&gif.file))
        TRACELOG(LOG_INFO, "SYSTEM: Finish animated GIF recording");
    else
        TRACELOG(LOG_WARNING, "SYSTEM: [%s] Animated GIF recording could not be saved: %s",
                 gif.file.path, strerror(errno));
}

int LastStoppedRecording(void)
{
    return gif.stopped;
}

void CloseRecording(void)
{
    DropPictures();
    RL_FREE(gif.held);
    gif.held = NULL;
    gif.heldCapacity = 0;
    gif.serial = 0;
    gif.stopped = 0;
}
