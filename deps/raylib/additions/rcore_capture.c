// rcore_capture: the frame loop's side of the capture keys. Included by rcore.c.
//
// F12 saves the frame shown as the next screenshotNNN.png; left Ctrl + F12 starts, and again
// stops, a recording into the next screenrecNNN.gif; in the browser F9 does what F12 does there,
// and F12 is left to the browser. The frame loop only takes the pixels: on OpenGL 3.3 and 2.1 into
// a pixel buffer object, mapped a frame later, when the copy is long done; on OpenGL 1.1, which has
// no pixel buffers, with glReadPixels(); in the browser as a video frame of the canvas, whose
// pixels the Web Worker reads, or else with glReadPixels(). The capture worker (rcapture_worker.c)
// does the rest. A recording takes a picture every GIF_PICTURE_INTERVAL frames, each shown in the
// GIF for as long as it was on the screen, so that it plays at the speed the game ran.

#if defined(PLATFORM_WEB)
#include <emscripten/emscripten.h>
#endif

#include "rcapture.h"

// 12 pictures a second at 60 frames a second
#define GIF_PICTURE_INTERVAL 5

// OpenGL 3.3, and 2.1 (rlgl defines GRAPHICS_API_OPENGL_33 for it too), have pixel buffer objects
#if defined(GRAPHICS_API_OPENGL_33)
// A frame's pixels on their way from OpenGL to a capture job
typedef struct CaptureRead {
    CaptureJob *job;     // The job the pixels go to; NULL while the buffer is free
    unsigned int buffer; // Pixel buffer object
    size_t size;         // Bytes the buffer holds
    unsigned int frame;  // The frame (CORE.Time.frameCounter) it was read in
} CaptureRead;

// A recording picture and a screenshot can be read in the same frame
static CaptureRead captureReads[2] = {0};
#endif

static bool capturesReady = false;

static void InitCaptures(void)
{
    if (capturesReady) return;
    InitCaptureWorker(CORE.Storage.basePath);
    capturesReady = true;
}

#if defined(GRAPHICS_API_OPENGL_33)
// The bound pixel buffer, mapped for reading: glMapBufferRange() is OpenGL 3.0 (or its extension),
// which a driver of OpenGL 2.1 may lack; glMapBuffer() is there since 1.5
static const void *MapPixelBuffer(size_t size)
{
    if (GLAD_GL_VERSION_3_0 || GLAD_GL_ARB_map_buffer_range)
        return glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, (GLsizeiptr)size, GL_MAP_READ_BIT);
    return glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY);
}
#endif

// Hand the pixels read in earlier frames to the worker (all: those of this frame too)
static void CompleteCaptureReads(bool all)
{
#if defined(GRAPHICS_API_OPENGL_33)
    for (int i = 0; i < 2; i++) {
        CaptureRead *read = &captureReads[i];
        if ((read->job == NULL) || (!all && (read->frame == CORE.Time.frameCounter))) continue;

        glBindBuffer(GL_PIXEL_PACK_BUFFER, read->buffer);
        const void *pixels = MapPixelBuffer(read->size);
        if (pixels != NULL) {
            memcpy(read->job->pixels, pixels, read->size);
            glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
            SubmitCaptureJob(read->job);
        } else {
            TRACELOG(LOG_WARNING, "SYSTEM: A capture could not be read back from OpenGL");
            ReturnCaptureJob(read->job);
        }
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        read->job = NULL;
    }
#else
    (void)all;
#endif
}

// The size of what captures take: the drawing area in the framebuffer's own pixels
static void CaptureSize(int *width, int *height)
{
#if defined(PLATFORM_WEB)
    // The canvas's pixels are the render size (the page scales the canvas, not what it holds);
    // the browser platform has no DPI scale to ask for, and says so in the log at every capture
    Vector2 scale = {1.0f, 1.0f};
#else
    Vector2 scale = GetWindowScaleDPI();
#endif
    *width = (int)((float)CORE.Window.render.width * scale.x);
    *height = (int)((float)CORE.Window.render.height * scale.y);
}

// Take what the back buffer holds now for a capture of the given kind
static void TakeFramePixels(CaptureKind kind)
{
    int width = 0;
    int height = 0;
    CaptureSize(&width, &height);
    size_t size = (size_t)width * (size_t)height * 4;

#if defined(GRAPHICS_API_OPENGL_33)
    CaptureJob *job = ClaimCaptureJob(kind, size);
#else
    // Room for the pixels only where they are read here, not from a video frame
    CaptureJob *job = ClaimCaptureJob(kind, 0);
#endif
    if (job == NULL) return;
    job->width = width;
    job->height = height;
    job->time = GetTime();

#if defined(GRAPHICS_API_OPENGL_33)
    CaptureRead *read = (captureReads[0].job == NULL) ? &captureReads[0] : &captureReads[1];
    if (read->job != NULL) {
        CompleteCaptureReads(true);
        read = &captureReads[0];
    }
    if (read->buffer == 0) glGenBuffers(1, &read->buffer);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, read->buffer);
    if (read->size != size) {
        glBufferData(GL_PIXEL_PACK_BUFFER, (GLsizeiptr)size, NULL, GL_STREAM_READ);
        read->size = size;
    }
    // Into the buffer: OpenGL copies while the frame loop goes on
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, NULL);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    read->job = job;
    read->frame = CORE.Time.frameCounter;
#else
    // A synchronous read waits for the GPU to finish the frame: where the browser can, the Web
    // Worker reads the pixels from a video frame of the canvas instead
#if defined(PLATFORM_WEB)
    bool read = TakeCanvasFrame();
#else
    bool read = false;
#endif
    if (!read) {
        if (!MakeRoomForPixels(job, size)) {
            ReturnCaptureJob(job);
            return;
        }
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, job->pixels);
    }
    SubmitCaptureJob(job);
#endif
}

// Save the frame shown as the next screenshotNNN.png
static void SaveScreenshotCapture(void)
{
    InitCaptures();
    TakeFramePixels(CAPTURE_SCREENSHOT);
}

#if defined(PLATFORM_WEB)
static int pageCaptureRequest =
    0; // Asked for by the page: 1 a screenshot, 2 to start or stop a recording

// For the page's own buttons: the same captures as F12 and Ctrl+F12, taken at the end of the next
// frame
EMSCRIPTEN_KEEPALIVE void RequestScreenshot(void)
{
    pageCaptureRequest = 1;
}
EMSCRIPTEN_KEEPALIVE void RequestGifRecordingToggle(void)
{
    pageCaptureRequest = 2;
}

// Module.onGifRecording(recording), when the page defines it, follows the recording state
static void TellPageGifRecording(bool recording)
{
    EM_ASM(
        {
            if (Module["onGifRecording"]) Module["onGifRecording"](!!$0);
        },
        recording);
}
#else
static void TellPageGifRecording(bool recording)
{
    (void)recording;
}
#endif

#if defined(SUPPORT_GIF_RECORDING)
// Called in every frame of a recording, before the recording sign is drawn, with gifFrameCounter
// counting that frame
static void RecordGifFrame(void)
{
    // The worker could not write the file: the recording is over
    if (CaptureRecordingStopped()) {
        gifRecording = false;
        TellPageGifRecording(false);
        return;
    }
    if (((gifFrameCounter - 1) % GIF_PICTURE_INTERVAL) == 0) TakeFramePixels(CAPTURE_GIF_PICTURE);
}

// Start recording: the worker makes the next free screenrecNNN.gif once it holds a picture
static void StartGifRecording(void)
{
    InitCaptures();
    CaptureJob *job = ClaimCaptureJob(CAPTURE_GIF_START, 0);
    CaptureSize(&job->width, &job->height);
    SubmitCaptureJob(job);
    gifRecording = true;
    gifFrameCounter = 0;
    TellPageGifRecording(true);
}

// End the recording now; the worker writes its last picture and closes its file
static void FinishGifRecording(void)
{
    gifRecording = false;
    TellPageGifRecording(false);

    // The pictures already taken go first
    double end = GetTime();
    CompleteCaptureReads(true);
    CaptureJob *job = ClaimCaptureJob(CAPTURE_GIF_FINISH, 0);
    job->time = end;
    SubmitCaptureJob(job);
}
#endif

// The capture keys, checked once per frame after the input poll
static void UpdateCaptureKeys(void)
{
    CompleteCaptureReads(false);

#if !defined(PLATFORM_WEB)
    bool capture = IsKeyPressed(KEY_F12);
#else
    // Browsers keep F12 for their developer tools, but leave F9 to the page: there F9 does what
    // F12 does, and F12 does nothing, so that opening the tools saves no picture. Key events
    // arrive while the game waits for its animation frame, before the poll, which copies them into
    // the previous key state too, so IsKeyPressed() never sees them here: a press is the key down
    // now and not at the last check
    static bool captureKeyWasDown = false;
    bool captureKeyDown = IsKeyDown(KEY_F9);
    bool capture = captureKeyDown && !captureKeyWasDown;
    captureKeyWasDown = captureKeyDown;
#endif
    bool recording = capture && IsKeyDown(KEY_LEFT_CONTROL);
#if defined(PLATFORM_WEB)
    if (pageCaptureRequest != 0) {
        capture = true;
        recording = (pageCaptureRequest == 2);
    }
    pageCaptureRequest = 0;
#endif
    if (!capture) return;

#if defined(SUPPORT_GIF_RECORDING)
    if (recording) {
        if (gifRecording)
            FinishGifRecording();
        else
            StartGifRecording();
        return;
    }
#endif

    SaveScreenshotCapture();
}

// Before the window closes, or the process is ended: a recording still running is finished, and
// every capture taken is written
static void SaveCapturesNow(void)
{
    if (!capturesReady) return;
#if defined(SUPPORT_GIF_RECORDING)
    if (gifRecording) FinishGifRecording();
#endif
    CompleteCaptureReads(true);
    WaitForCaptures();
    fflush(stdout);
}

#if defined(PLATFORM_WEB) && defined(SUPPORT_GIF_RECORDING)
// For the page, when the game stops for good (its WebGL context lost): a recording running is
// finished with the pictures it has, and downloaded, as it is on the desktop when the game ends
EMSCRIPTEN_KEEPALIVE void FinishGifRecordingNow(void)
{
    if (gifRecording) FinishGifRecording();
}
#endif

// When the window closes: the captures are saved, and what they held is let go
static void CloseCaptures(void)
{
    SaveCapturesNow();
    if (!capturesReady) return;
#if defined(GRAPHICS_API_OPENGL_33)
    for (int i = 0; i < 2; i++) {
        if (captureReads[i].buffer != 0) glDeleteBuffers(1, &captureReads[i].buffer);
        captureReads[i].buffer = 0;
        captureReads[i].size = 0;
    }
#endif
    CloseCaptureWorker();
    capturesReady = false;
}
