// rcapture_worker: the thread that encodes and writes what the capture keys take.
//
// Jobs are done one at a time, in the order the frame loop handed them over: screenshots are
// encoded as PNG, recording pictures as GIF frames streamed into the recording's file, both with
// their exact colours where they have few (rcapture_encode.c), otherwise by raylib's encoders. A
// picture is shown in the GIF until the next one was taken, so it is written once the next one (or
// the recording's end) is there. The jobs are a fixed set, each keeping its pixel buffer for the
// next capture: what captures hold stays bounded however long a recording runs.
//
// In the browser the worker is a Web Worker running the game's own code without its loop: the page
// keeps the jobs' bound here and hands each job over as a message (rcapture_web.c), and a job with
// pixels is free again once the Web Worker says it is done; there each job is done as it arrives.

#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "raylib.h"
#include "rcapture.h"

#if !defined(EXTERNAL_CONFIG_FLAGS)
#include "config.h"
#endif
#include "utils.h"

#include "external/msf_gif.h"

#if defined(PLATFORM_WEB)
#include <emscripten/emscripten.h>
#else
#include <pthread.h>
#endif

// msf_gif's deepest colour quantisation (5, 6 and 5 bits), as raylib records
#define GIF_BIT_DEPTH 16
// GIF delays are whole centiseconds; viewers show anything under 2 as a tenth of a second
#define GIF_SHORTEST_DELAY 2
#define GIF_LONGEST_DELAY 65535

#define ALL_JOBS (CAPTURE_JOBS + CAPTURE_CONTROL_JOBS)

static struct {
    CaptureJob jobs[ALL_JOBS];
    bool taken[ALL_JOBS];      // Claimed, waiting or with the worker
    bool withPixels[ALL_JOBS]; // Claimed for pixels
    int pixelJobs;             // Jobs for pixels on their way: CAPTURE_JOBS at most
    int queue[ALL_JOBS];       // Jobs handed over, the oldest at head
    int head;
    int queued;
    bool working;         // The worker is doing a job
    int recordingsHanded; // Recordings the frame loop started
    int recordingStopped; // The one the worker had to stop (counted as they are started)
    bool threaded;        // Jobs are done by the worker thread, not when handed over
    bool stopping;
    bool picturesMissed; // The recording handed over last missed a picture (warned once)
    char folder[CAPTURE_PATH_SIZE];
#if !defined(PLATFORM_WEB)
    pthread_t thread;
    pthread_mutex_t lock;
    pthread_cond_t workToDo;
    pthread_cond_t jobDone;
#endif
} worker = {0};

// The recording being written: the worker's alone
static struct {
    bool active;
    CaptureFile file; // Made once the encoder has written a whole picture
    bool made;
    unsigned char *unwritten; // What the encoder wrote before that
    size_t unwrittenSize;
    MsfGifState encoder; // Writes the GIF, and the frames of pictures of many colours
    ExactGif exact;      // The frames of pictures of few
    int encoded;         // Pictures encoded
    bool finishing;      // The encoder writes the end of the GIF
    int error;           // errno of the write that failed
    int serial;          // Which recording, counted as they are started
    CaptureJob *shown;   // The newest picture, encoded once it is known how long it was shown
    double start;        // When the first picture was taken
    int written;         // Centiseconds of pictures encoded
} gif = {0};

static int screenshotNumber = 0; // The worker's: the next screenshot number to try
static int gifNumber = 0;        // ... and the next recording number

#if defined(PLATFORM_WEB)
#define Lock()
#define Unlock()
#define Signal(condition)
#define Wait(condition)
#else
#define Lock() pthread_mutex_lock(&worker.lock)
#define Unlock() pthread_mutex_unlock(&worker.lock)
#define Signal(condition) pthread_cond_broadcast(&worker.condition)
#define Wait(condition) pthread_cond_wait(&worker.condition, &worker.lock)
#endif

static int IndexOf(const CaptureJob *job)
{
    return (int)(job - worker.jobs);
}

// With the lock held
static void MakeFree(int index)
{
    worker.taken[index] = false;
    if (worker.withPixels[index]) worker.pixelJobs--;
    worker.withPixels[index] = false;
}

static void FreeJob(CaptureJob *job)
{
    Lock();
    MakeFree(IndexOf(job));
    Signal(jobDone);
    Unlock();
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

// Encode the pixels as PNG into the next free screenshotNNN.png
static void SaveScreenshot(CaptureJob *job)
{
    int size = 0;
    unsigned char *png = EncodeIndexedPng(RowsOf(job), &size);
    if (png == NULL) png = EncodeRgbaPng(job, &size);
    CaptureFile file = {0};
    if (CreateCaptureFile(&file, "%s/screenshot%03i.png", worker.folder, &screenshotNumber, png,
                          (size_t)size, false))
        TRACELOG(LOG_INFO, "SYSTEM: [%s] Screenshot taken successfully", file.path);
    else
        TRACELOG(LOG_WARNING, "SYSTEM: [%s] Screenshot could not be saved: %s", file.path,
                 strerror(errno));
    RL_FREE(png);
}

// The encoder's writes. The file is made once they hold a whole picture, so that it is never
// seen without one; from then on they go in before its trailer, all but the encoder's own trailer
// at the end.
static size_t WriteGifBytes(const void *buffer, size_t size, size_t count, void *stream)
{
    (void)stream;
    const unsigned char *bytes = buffer;
    size_t total = size * count;
    if (gif.finishing && (total > 0) && (bytes[total - 1] == GIF_TRAILER)) total--;
    if (gif.made) {
        if (InsertBeforeTrailer(&gif.file, bytes, total)) return count;
        gif.error = errno;
        return 0;
    }
    unsigned char *grown = RL_REALLOC(gif.unwritten, gif.unwrittenSize + total + 1);
    if (grown == NULL) return 0;
    memcpy(grown + gif.unwrittenSize, bytes, total);
    gif.unwritten = grown;
    gif.unwrittenSize += total;
    return count;
}

// Make the file from what the encoder wrote, once that holds a whole picture: it writes each
// picture when it is given the next one, or when the GIF ends
static bool MakeFileOnceAPictureIsWritten(void)
{
    if (gif.made || ((gif.encoded < 2) && !gif.finishing)) return true;
    gif.unwritten[gif.unwrittenSize++] = GIF_TRAILER;
    gif.made = CreateCaptureFile(&gif.file, "%s/screenrec%03i.gif", worker.folder, &gifNumber,
                                 gif.unwritten, gif.unwrittenSize, true);
    if (!gif.made) gif.error = errno;
    RL_FREE(gif.unwritten);
    gif.unwritten = NULL;
    gif.unwrittenSize = 0;
    if (gif.made) {
        const char *name = strrchr(gif.file.path, '/');
        TRACELOG(LOG_INFO, "SYSTEM: Start animated GIF recording: %s",
                 (name != NULL) ? name + 1 : gif.file.path);
    }
    return gif.made;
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
    RL_FREE(gif.unwritten);
    gif.unwritten = NULL;
    if (gif.shown != NULL) FreeJob(gif.shown);
    gif.shown = NULL;
    if (gif.encoder.listHead != NULL) msf_gif_free(msf_gif_end(&gif.encoder));
    FreeExactGif(&gif.exact);
    gif.active = false;
    Lock();
    worker.recordingStopped = gif.serial;
    Unlock();
}

// Why the encoder failed: a write, or memory
static const char *EncoderError(void)
{
    return strerror((gif.error != 0) ? gif.error : ENOMEM);
}

// A frame made here goes into msf_gif's stream as msf_gif_frame_to_file() puts its own: after
// the ones it holds, while it writes out all but the newest
static bool WriteExactFrame(const unsigned char *frame, size_t size)
{
    MsfGifState *encoder = &gif.encoder;
    MsfGifBuffer *buffer = RL_MALLOC(offsetof(MsfGifBuffer, data) + size);
    if (buffer == NULL) return false;
    buffer->next = NULL;
    buffer->size = size;
    memcpy(buffer->data, frame, size);
    encoder->listTail->next = buffer;
    encoder->listTail = buffer;
    encoder->framesSubmitted++;
    // msf_gif leaves pixels that match its own last frame transparent: that frame is not shown now
    encoder->previousFrame.rbits = -1;

    MsfGifBuffer *head = encoder->listHead;
    if (!encoder->fileWriteFunc(head->data, head->size, 1, encoder->fileWriteData)) return false;
    encoder->listHead = head->next;
    RL_FREE(head);
    return true;
}

// Hand the picture shown until `until` to the encoder, with how long it was shown. Delays are
// whole centiseconds counted from the first picture, so that their rounding never adds up.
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
    int encoded = EncodeExactGifFrame(&gif.exact, RowsOf(picture), delay, &frame, &size);
    if (encoded > 0) {
        encoded = WriteExactFrame(frame, size);
    } else if (encoded == 0) {
        // Too many colours: quantised (a negative pitch reads rows that come bottom up top down)
        encoded = msf_gif_frame_to_file(&gif.encoder, picture->pixels, delay, GIF_BIT_DEPTH,
                                        (picture->topFirst ? 1 : -1) * picture->width * 4);
        gif.exact.shownKnown = false;
    }
    gif.encoded++;
    gif.shown = NULL;
    FreeJob(picture);
    return (encoded != 0) && MakeFileOnceAPictureIsWritten();
}

static void StartRecording(CaptureJob *job)
{
    gif.serial++;
    gif.active = true;
    gif.made = false;
    gif.file.path[0] = '\0';
    gif.unwritten = NULL;
    gif.unwrittenSize = 0;
    gif.encoded = 0;
    gif.finishing = false;
    gif.error = 0;
    gif.shown = NULL;
    gif.written = 0;
    gif.exact.shownKnown = false;
    if (!msf_gif_begin_to_file(&gif.encoder, job->width, job->height, WriteGifBytes, NULL))
        StopRecording(strerror(ENOMEM));
}

// Returns whether the job is done with; the newest picture is kept until the next one
static bool AddPicture(CaptureJob *job)
{
    // A window resized while recording: the GIF keeps its size, the picture is left out
    if (!gif.active || (job->width != gif.encoder.width) || (job->height != gif.encoder.height))
        return true;
    if (gif.shown == NULL)
        gif.start = job->time;
    else if (!EncodeShownPicture(job->time)) {
        StopRecording(EncoderError());
        return true;
    }
    gif.shown = job;
    return false;
}

static void FinishRecording(CaptureJob *job)
{
    if (!gif.active) return;
    if (gif.shown == NULL) {
        MsfGifResult nothing = msf_gif_end(&gif.encoder);
        msf_gif_free(nothing);
        StopRecording("no picture could be taken");
        return;
    }
    bool encoded = EncodeShownPicture(job->time);
    gif.finishing = true;
    if (!encoded || !msf_gif_end_to_file(&gif.encoder) || !MakeFileOnceAPictureIsWritten()) {
        StopRecording(EncoderError());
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

// Returns whether the job is done with
static bool DoJob(CaptureJob *job)
{
    switch (job->kind) {
    case CAPTURE_SCREENSHOT:
        SaveScreenshot(job);
        return true;
    case CAPTURE_GIF_START:
        StartRecording(job);
        return true;
    case CAPTURE_GIF_PICTURE:
        return AddPicture(job);
    case CAPTURE_GIF_FINISH:
        FinishRecording(job);
        return true;
    }
    return true;
}

#if !defined(PLATFORM_WEB)
static void *RunWorker(void *unused)
{
    (void)unused;
    Lock();
    for (;;) {
        while ((worker.queued == 0) && !worker.stopping)
            Wait(workToDo);
        if (worker.queued == 0) break;
        CaptureJob *job = &worker.jobs[worker.queue[worker.head]];
        worker.head = (worker.head + 1) % ALL_JOBS;
        worker.queued--;
        worker.working = true;
        Unlock();

        bool done = DoJob(job);

        Lock();
        if (done) MakeFree(IndexOf(job));
        worker.working = false;
        Signal(jobDone);
    }
    Unlock();
    return NULL;
}
#endif

void InitCaptureWorker(const char *folder)
{
    snprintf(worker.folder, sizeof(worker.folder), "%s", folder);
    screenshotNumber = 0;
    gifNumber = 0;
    worker.picturesMissed = false;
#if defined(PLATFORM_WEB)
    worker.threaded = StartWebCaptureWorker();
    if (!worker.threaded)
        TRACELOG(LOG_WARNING, "SYSTEM: Captures are not available: the browser has no Web Worker");
#else
    pthread_mutex_init(&worker.lock, NULL);
    pthread_cond_init(&worker.workToDo, NULL);
    pthread_cond_init(&worker.jobDone, NULL);
    // Without a thread (none could be started) each job is done when handed over
    worker.threaded = (pthread_create(&worker.thread, NULL, RunWorker, NULL) == 0);
#endif
}

CaptureJob *ClaimCaptureJob(CaptureKind kind, size_t pixelBytes)
{
    const bool pixels = (kind == CAPTURE_SCREENSHOT) || (kind == CAPTURE_GIF_PICTURE);
    CaptureJob *job = NULL;
    Lock();
    for (;;) {
        bool room = !pixels || (worker.pixelJobs < CAPTURE_JOBS);
        for (int i = 0; room && (i < ALL_JOBS) && (job == NULL); i++)
            if (!worker.taken[i]) job = &worker.jobs[i];
        if ((job != NULL) || pixels || !worker.threaded) break;
        Wait(jobDone);
    }
    if (job != NULL) {
        worker.taken[IndexOf(job)] = true;
        worker.withPixels[IndexOf(job)] = pixels;
        if (pixels) worker.pixelJobs++;
    }
    Unlock();

    if ((job != NULL) && !MakeRoomForPixels(job, pixelBytes)) {
        ReturnCaptureJob(job);
        job = NULL;
    }

    if (kind == CAPTURE_GIF_START) worker.picturesMissed = false;
    if ((job == NULL) && (kind == CAPTURE_SCREENSHOT))
        TRACELOG(LOG_WARNING,
                 "SYSTEM: Screenshot not taken: the %i captures before it are still being saved",
                 CAPTURE_JOBS);
    if ((job == NULL) && (kind == CAPTURE_GIF_PICTURE) && !worker.picturesMissed) {
        worker.picturesMissed = true;
        TRACELOG(LOG_WARNING,
                 "SYSTEM: Animated GIF recording falls behind: pictures are left out while the %i "
                 "captures before them are saved (the recording keeps its pace)",
                 CAPTURE_JOBS);
    }
    if (job != NULL) {
        job->kind = kind;
        job->topFirst = false;
    }
    return job;
}

bool MakeRoomForPixels(CaptureJob *job, size_t pixelBytes)
{
    if (job->capacity >= pixelBytes) return true;
    RL_FREE(job->pixels);
    job->pixels = RL_MALLOC(pixelBytes);
    job->capacity = (job->pixels != NULL) ? pixelBytes : 0;
    return job->pixels != NULL;
}

void SubmitCaptureJob(CaptureJob *job)
{
    if (job->kind == CAPTURE_GIF_START) {
        Lock();
        worker.recordingsHanded++;
        Unlock();
    }
#if defined(PLATFORM_WEB)
    int index = IndexOf(job);
    bool pixels = worker.withPixels[index];
    // A job without pixels is not bound: free at once (the Web Worker does jobs in order)
    if (worker.threaded)
        PostCaptureJob(pixels ? index : -1, job->kind, job->width, job->height, job->time,
                       pixels ? job->pixels : NULL, pixels ? job->width * job->height * 4 : 0);
    if (!worker.threaded || !pixels) MakeFree(index);
#else
    if (!worker.threaded) {
        if (DoJob(job)) ReturnCaptureJob(job);
        return;
    }
    Lock();
    worker.queue[(worker.head + worker.queued) % ALL_JOBS] = IndexOf(job);
    worker.queued++;
    Signal(workToDo);
    Unlock();
#endif
}

void ReturnCaptureJob(CaptureJob *job)
{
    FreeJob(job);
}

void WaitForCaptures(void)
{
    Lock();
    while (worker.threaded && ((worker.queued > 0) || worker.working))
        Wait(jobDone);
    Unlock();
}

void CloseCaptureWorker(void)
{
#if !defined(PLATFORM_WEB)
    if (worker.threaded) {
        Lock();
        worker.stopping = true;
        Signal(workToDo);
        Unlock();
        pthread_join(worker.thread, NULL);
    }
    pthread_cond_destroy(&worker.jobDone);
    pthread_cond_destroy(&worker.workToDo);
    pthread_mutex_destroy(&worker.lock);
#endif
    if (gif.shown != NULL) FreeJob(gif.shown);
    gif.shown = NULL;
    FreeExactGif(&gif.exact);
    for (int i = 0; i < ALL_JOBS; i++) {
        RL_FREE(worker.jobs[i].pixels);
        worker.jobs[i].pixels = NULL;
        worker.jobs[i].capacity = 0;
        MakeFree(i);
    }
    worker.threaded = false;
    worker.stopping = false;
    worker.recordingsHanded = 0;
    worker.recordingStopped = 0;
    gif.serial = 0;
}

bool CaptureRecordingStopped(void)
{
    Lock();
    bool stopped = (worker.recordingStopped == worker.recordingsHanded);
    Unlock();
    return stopped;
}

#if defined(PLATFORM_WEB)
// From the Web Worker: the page's job `index` is done (-1: a job without pixels), and the
// recording it last had to stop
EMSCRIPTEN_KEEPALIVE void CaptureJobDone(int index, int recordingStopped)
{
    if (index >= 0) MakeFree(index);
    worker.recordingStopped = recordingStopped;
}

// In the Web Worker: the page's next job arrives (rcapture_web.c), claimed here, and its pixels, if
// any, are copied to the address returned (top row first from a video frame, else bottom first)
static CaptureJob *received = NULL;

EMSCRIPTEN_KEEPALIVE unsigned char *ReceiveCaptureJob(int kind, int width, int height, double time,
                                                      int pixelBytes, bool topFirst)
{
    received = ClaimCaptureJob((CaptureKind)kind, (size_t)pixelBytes);
    if (received == NULL) return NULL;
    received->topFirst = topFirst;
    received->width = width;
    received->height = height;
    received->time = time;
    return received->pixels;
}

// Do the job received, or without its pixels give it back undone; returns the recording the
// worker last had to stop
EMSCRIPTEN_KEEPALIVE int DoReceivedCaptureJob(bool pixelsRead)
{
    if ((received != NULL) && (!pixelsRead || DoJob(received))) ReturnCaptureJob(received);
    received = NULL;
    return worker.recordingStopped;
}
#endif
