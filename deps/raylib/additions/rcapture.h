// rcapture: F12 screenshots and Ctrl+F12 GIF recordings, taken without holding the frame loop.
//
// The frame loop (rcapture.c, part of rcore.c) only takes a frame's pixels and hands them over
// as a capture job. One worker thread (rcapture_worker.c) encodes the jobs and writes their files
// (rcapture_files.c) one after another, in the order they were handed over. In the browser the
// worker is a Web Worker (rcapture_web.c, started by the page's capture-worker.js).

#ifndef RCAPTURE_H
#define RCAPTURE_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

// Jobs on their way at once: taken by the frame loop, waiting, or with the worker. A job holds a
// whole frame (3.5 MiB at 1280x720), so this bounds what captures can hold (28 MiB). A screenshot
// or recording picture beyond it is not taken, and the log says so.
#define CAPTURE_JOBS 8
// Jobs without pixels (a recording's start and end) that can be on their way besides
#define CAPTURE_CONTROL_JOBS 4

// The byte that ends a GIF
#define GIF_TRAILER 0x3B

// Room for a capture file's path: the longest a path can be on Linux
#define CAPTURE_PATH_SIZE 4096

typedef struct CaptureFile {
    int fd;                // Open while it is being written, -1 otherwise
    long long size;        // Bytes in the file
    unsigned char *memory; // In the browser: the bytes, downloaded when the file is closed
    char path[CAPTURE_PATH_SIZE];
} CaptureFile;

typedef enum CaptureKind {
    CAPTURE_SCREENSHOT,  // pixels: saved as the next free screenshotNNN.png
    CAPTURE_GIF_START,   // a recording of width x height starts
    CAPTURE_GIF_PICTURE, // pixels: the recording's next picture, taken at time
    CAPTURE_GIF_FINISH,  // the recording ends at time: its file is finished and closed
} CaptureKind;

typedef struct CaptureJob {
    CaptureKind kind;
    unsigned char *pixels; // RGBA, the bottom row first as OpenGL reads them, unless topFirst
    size_t capacity;       // Bytes pixels can hold, kept from one job to the next
    bool topFirst;         // The rows come top first (a browser's video frame of the canvas)
    int width;
    int height;
    double time; // Seconds (GetTime()) when the frame was drawn, or the recording ended
} CaptureJob;

// The capture worker (rcapture_worker.c). The functions but the worker's own are called from
// one thread, the frame loop's.

// Captures go to folder; the worker thread starts with the first job handed over
void InitCaptureWorker(const char *folder);
// A free job with room for pixelBytes, or NULL when CAPTURE_JOBS with pixels (screenshots and
// recording pictures) are on their way (the capture is then not taken: one warning for a
// screenshot, one for all the pictures a recording misses). A job without pixels waits for a free
// one instead, which it only has to when CAPTURE_CONTROL_JOBS are on their way.
CaptureJob *ClaimCaptureJob(CaptureKind kind, size_t pixelBytes);
// Room for pixelBytes in a claimed job (a job whose pixels come another way needs none); false
// without memory
bool MakeRoomForPixels(CaptureJob *job, size_t pixelBytes);
// Hand a claimed job to the worker; it is done after every job handed over before it
void SubmitCaptureJob(CaptureJob *job);
// Give a claimed job back without handing it over
void ReturnCaptureJob(CaptureJob *job);
// Wait until every job handed over is done
void WaitForCaptures(void);
// Do every job handed over, end the worker thread and free the jobs
void CloseCaptureWorker(void);
// Whether the recording being written had to stop (its file could not be written)
bool CaptureRecordingStopped(void);

#if defined(PLATFORM_WEB)
// The page's side of the browser's capture worker (rcapture_web.c). Start the Web Worker: false
// when the browser has none
bool StartWebCaptureWorker(void);
// Take a video frame of the canvas as it is now, for the next job handed over, whose pixels the Web
// Worker then reads from it: false where the browser cannot (the pixels are then the job's)
bool TakeCanvasFrame(void);
// Hand a job over to it: `job` is the page's index for it, said back when done (-1: not said)
void PostCaptureJob(int job, int kind, int width, int height, double time,
                    const unsigned char *pixels, int pixelBytes);
#endif

// Pictures of few colours encoded with exactly their colours (rcapture_encode.c)

// A picture's rows, RGBA, from its top row down: pitch bytes from one to the next (negative when
// they lie bottom row first)
typedef struct CaptureRows {
    const unsigned char *top;
    ptrdiff_t pitch;
    int width;
    int height;
} CaptureRows;
CaptureRows RowsOf(const CaptureJob *job);

// The picture as an indexed PNG (its size in *size), when it has at most 256 colours; NULL when it
// has more, or without memory
unsigned char *EncodeIndexedPng(CaptureRows rows, int *size);

// A recording's frames with their exact colours: what the GIF shows, to encode only what changes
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

// Capture files (rcapture_files.c): never overwritten, never written through a link, never
// seen empty or half written; in the browser, downloads.

// The first free name of pattern (formatted with folder and a number) from *number on, made
// holding data (NULL: out of memory); kept open for appending when keepOpen. False with errno and
// no file left behind; file->path then names the file it would have made.
bool CreateCaptureFile(CaptureFile *file, const char *pattern, const char *folder, int *number,
                       const void *data, size_t size, bool keepOpen);
// Insert data before the file's last byte (a GIF's trailer) so that at every moment the file is
// either as it was or with all of data. False with errno, the file as it was.
bool InsertBeforeTrailer(CaptureFile *file, const void *data, size_t size);
// Close the file (in the browser: download it); false with errno
bool CloseCaptureFile(CaptureFile *file);

#endif // RCAPTURE_H
