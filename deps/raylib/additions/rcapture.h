// rcapture: F12 screenshots and Ctrl+F12 GIF recordings, taken without holding the frame loop.
//
// The frame loop (rcore_capture.c, part of rcore.c) only takes a frame's pixels and hands them
// over as a capture job. One worker thread (rcapture_worker.c) does the jobs one after another, in
// the order they were handed over: it saves screenshots as PNG (rcapture_png.c) and writes
// recordings as GIF (rcapture_gif.c), into files that are never overwritten (rcapture_files.c). In
// the browser the worker is a Web Worker (rcapture_web.c, started by the page's capture-worker.js).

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
// Do the job: false while the job is kept (a recording's newest picture); on the worker's thread
bool DoCaptureJob(CaptureJob *job);

#if defined(PLATFORM_WEB)
// The page's side of the browser's capture worker (rcapture_web.c). Start the Web Worker: false
// when the browser has none
bool StartWebCaptureWorker(void);
// Take a video frame of the canvas as it is now, for the next job handed over, whose pixels the Web
// Worker then reads from it: false where the browser cannot (the pixels are then the job's)
bool TakeCanvasFrame(void);
// Hand a job over to it: `job` is the page's index for it, said back when done (-1: not said);
// JavaScript, as TakeCanvasFrame is
void PostCaptureJob(int job, int kind, int width, int height, double time,
                    const unsigned char *pixels, int pixelBytes);
#endif

// What the worker does with each job: screenshots (rcapture_png.c) and recordings (rcapture_gif.c),
// their files in folder, named from *number on. All on the worker's thread.

// Encode the pixels as PNG into the next free screenshotNNN.png (the job's pixels may be changed)
void SaveScreenshot(CaptureJob *job, const char *folder, int *number);
// A recording of the job's width x height starts; its file is the next free screenrecNNN.gif,
// made once it holds a picture
void StartRecording(const CaptureJob *job, const char *folder, int *number);
// The recording's next picture: false while it is kept (the newest picture is written once the
// next one says how long it was shown; it is then given back with ReturnCaptureJob)
bool AddPicture(CaptureJob *job);
// The recording ends at the job's time: its last picture is written and its file closed
void FinishRecording(const CaptureJob *job);
// Which recording (counted as they are started) had to stop last because its file could not be
// written: 0 for none
int LastStoppedRecording(void);
// Let go of the recording, finished or not, and count recordings afresh
void CloseRecording(void);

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
