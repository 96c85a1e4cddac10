// rcapture_worker: the thread that does the capture keys' jobs, one at a time, in order.
//
// The jobs are a fixed set, each keeping its pixel buffer for the next capture: what captures hold
// stays bounded however long a recording runs. The frame loop claims a job, fills it and hands it
// over; the worker saves a screenshot (rcapture_png.c) or adds to the recording (rcapture_gif.c),
// and the job is free again, but for a recording's newest picture, which is kept until the next.
//
// In the browser the worker is a Web Worker running the game's own code without its loop
// (rcapture_web.c): the page keeps the jobs' bound here and hands each job over as a message, and a
// job with pixels is free again once the Web Worker says it is done; there each job is done as it
// arrives.

#include <stdio.h>
#include <stdlib.h>

#include "raylib.h"
#include "rcapture.h"

#if !defined(EXTERNAL_CONFIG_FLAGS)
#include "config.h"
#endif
#include "utils.h"

#if defined(PLATFORM_WEB)
#include <emscripten/emscripten.h>
#else
#include <pthread.h>
#endif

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
    int recordingStopped; // The one the worker had to stop last (counted as they are started)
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

bool DoCaptureJob(CaptureJob *job)
{
    bool done = true;
    switch (job->kind) {
    case CAPTURE_SCREENSHOT:
        SaveScreenshot(job, worker.folder, &screenshotNumber);
        break;
    case CAPTURE_GIF_START:
        StartRecording(job, worker.folder, &gifNumber);
        break;
    case CAPTURE_GIF_PICTURE:
        done = AddPicture(job);
        break;
    case CAPTURE_GIF_FINISH:
        FinishRecording(job);
        break;
    }
    // For the frame loop, which asks under the lock
    Lock();
    worker.recordingStopped = LastStoppedRecording();
    Unlock();
    return done;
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

        bool done = DoCaptureJob(job);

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
    worker.threaded = StartWebCaptureWorker(); // Says why when it cannot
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
        if (DoCaptureJob(job)) ReturnCaptureJob(job);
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
    Lock();
    MakeFree(IndexOf(job));
    Signal(jobDone);
    Unlock();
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
#endif
    // A recording's picture still kept goes back while the lock is there
    CloseRecording();
#if !defined(PLATFORM_WEB)
    pthread_cond_destroy(&worker.jobDone);
    pthread_cond_destroy(&worker.workToDo);
    pthread_mutex_destroy(&worker.lock);
#endif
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
#endif
