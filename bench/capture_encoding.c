// What encoding one capture costs the capture worker, on a frame of the game: raylib's own
// encoders (msf_gif's quantised frame, the RGBA PNG of ExportImageToMemory) against the
// exact-colour ones that the worker uses for pictures of few colours. A recording's pictures have
// the square 15 px further on each time, as with D held. Run natively by scripts/benchmark.sh's
// build (build/dev/bench/capture_encoding FRAME.png), and as WebAssembly, as the browser's capture
// worker runs it, by bench/README.md's command.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "raylib.h"
#include "rcapture.h"
#include "rcapture_exact.h"

#include "external/msf_gif.h"

#define PICTURES 48
#define SCREENSHOTS 5

static double Milliseconds(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec * 1e3 + (double)now.tv_nsec / 1e6;
}

static size_t Discard(const void *buffer, size_t size, size_t count, void *stream)
{
    (void)buffer;
    (void)size;
    (void)stream;
    return count;
}

// The frame, bottom row first as OpenGL reads it, with the square's left edge at x
static void DrawPicture(unsigned char *picture, const Image *frame, int x)
{
    const size_t rowBytes = (size_t)frame->width * 4;
    for (int y = 0; y < frame->height; y++)
        memcpy(picture + (size_t)(frame->height - 1 - y) * rowBytes,
               (const unsigned char *)frame->data + (size_t)y * rowBytes, rowBytes);
    for (int y = 300; y < 350; y++)
        for (int left = x; (left < x + 50) && (left < frame->width); left++) {
            unsigned char *pixel =
                picture + (size_t)(frame->height - 1 - y) * rowBytes + (size_t)left * 4;
            memcpy(pixel, (const unsigned char[]){0, 121, 241, 255}, 4);
        }
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: capture_encoding FRAME.png\n");
        return 2;
    }
    SetTraceLogLevel(LOG_WARNING);
    Image frame = LoadImage(argv[1]);
    if (frame.data == NULL) return 1;
    ImageFormat(&frame, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    const int width = frame.width;
    const int height = frame.height;
    unsigned char *picture = malloc((size_t)width * (size_t)height * 4);
    CaptureJob job = {.pixels = picture, .width = width, .height = height};

    MsfGifState quantised = {0};
    msf_gif_begin_to_file(&quantised, width, height, Discard, NULL);
    double spent = 0;
    for (int i = 0; i < PICTURES; i++) {
        DrawPicture(picture, &frame, 100 + i * 15);
        double start = Milliseconds();
        msf_gif_frame_to_file(&quantised, picture, 8, 16, -width * 4);
        spent += Milliseconds() - start;
    }
    msf_gif_free(msf_gif_end(&quantised));
    printf("recording picture, quantised (msf_gif)   %8.2f ms\n", spent / PICTURES);

    ExactGif exact = {0};
    size_t bytes = 0;
    spent = 0;
    for (int i = 0; i < PICTURES; i++) {
        DrawPicture(picture, &frame, 100 + i * 15);
        const unsigned char *encoded = NULL;
        size_t size = 0;
        double start = Milliseconds();
        if (EncodeExactGifFrame(&exact, RowsOf(&job), 8, &encoded, &size) != 1) return 1;
        spent += Milliseconds() - start;
        if (i > 0) bytes += size;
    }
    FreeExactGif(&exact);
    printf("recording picture, exact colours         %8.2f ms  (%zu bytes a picture after the "
           "first)\n",
           spent / PICTURES, bytes / (PICTURES - 1));

    int size = 0;
    spent = 0;
    for (int i = 0; i < SCREENSHOTS; i++) {
        double start = Milliseconds();
        Image image = {frame.data, width, height, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
        unsigned char *png = ExportImageToMemory(image, ".png", &size);
        spent += Milliseconds() - start;
        MemFree(png);
    }
    printf("screenshot, RGBA PNG (raylib's)          %8.2f ms  (%d bytes)\n", spent / SCREENSHOTS,
           size);

    DrawPicture(picture, &frame, 100);
    spent = 0;
    for (int i = 0; i < SCREENSHOTS; i++) {
        double start = Milliseconds();
        unsigned char *png = EncodeIndexedPng(RowsOf(&job), &size);
        spent += Milliseconds() - start;
        MemFree(png);
    }
    printf("screenshot, indexed PNG                  %8.2f ms  (%d bytes)\n", spent / SCREENSHOTS,
           size);
    free(picture);
    UnloadImage(frame);
    return 0;
}
