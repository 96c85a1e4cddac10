// rcapture_web: the browser's capture worker.
//
// Captures are encoded in a Web Worker, so that the page never freezes for them. The worker runs
// the game's own code without the game's loop: a script of the page's (Module.captureWorker)
// loads it there and calls ServeCaptureJobs(). The page hands each job over as a message, with a
// video frame of the canvas, or where the browser cannot make one, its pixels copied out of the
// game's memory; the worker does it with rcapture_worker.c's code, says when it is done, and hands
// each file it makes back to the page, which offers it as a download.
//
// A video frame costs the page's frame about a fifth of a millisecond, where glReadPixels() waits
// for the GPU to finish the frame and copies it (tens of milliseconds on a software renderer); the
// worker copies the frame's pixels without holding the page.

#include <emscripten/emscripten.h>

#include "rcapture.h"

// The page's side: start the Web Worker, which says back when each job is done and hands over
// each file it makes, offered to the player as a download. False when the browser has none or
// the page may start none; the page is told (Module.onCapturesOff) then, and when the worker
// fails to load or stops.
//
// A page whose origin is opaque (a frame sandboxed without allow-same-origin) may start a worker
// only from a Blob: that one is told the folder of the page's scripts and loads them from there.
bool StartWebCaptureWorker(void)
{
    return EM_ASM_INT({
               function off(why)
               {
                   err("WARNING: SYSTEM: Captures are not available: " + why);
                   if (Module["onCapturesOff"]) Module["onCapturesOff"]();
               }
               if (typeof Worker == "undefined") {
                   off("the browser has no Web Worker");
                   return false;
               }
               var script = Module["captureWorker"] || "capture-worker.js";
               var worker;
               try {
                   if (self.origin == "null") {
                       var address = new URL(script, document.baseURI).href;
                       var start = "self.captureWorkerFolder = " +
                                   JSON.stringify(address.slice(0, address.lastIndexOf("/") + 1)) +
                                   "; importScripts(" + JSON.stringify(address) + ");";
                       script = URL.createObjectURL(new Blob([start], {type : "text/javascript"}));
                   }
                   worker = new Worker(script);
               } catch (error) {
                   off("the page cannot start their Web Worker here: " + error);
                   return false;
               }
               worker.onmessage = function(event)
               {
                   var message = event.data;
                   if ("print" in message) out(message["print"]);
                   if ("printErr" in message) err(message["printErr"]);
                   if ("off" in message) off("their Web Worker stopped");
                   if ("done" in message) _CaptureJobDone(message["done"], message["stopped"]);
                   if ("download" in message) {
                       var name = message["download"];
                       var type = name.slice(-4) == ".gif" ? "image/gif" : "image/png";
                       var link = document.createElement("a");
                       link.href = URL.createObjectURL(new Blob([message["bytes"]], {
                           type:
                               type
                       }));
                       link.download = name;
                       document.body.appendChild(link);
                       link.click();
                       document.body.removeChild(link);
                       setTimeout(
                           function() { URL.revokeObjectURL(link.href); }, 60000);
                   }
               };
               worker.onerror = function(event)
               {
                   off("their Web Worker failed: " + (event.message || "it did not load"));
               };
               Module.captureWorkerInstance = worker;
               return true;
           }) != 0;
}

// The worker asks for the frame's pixels as RGBA, top row first. Browsers ignore options they do
// not know: video frames are used where the format option is read. WebKitGTK reads none and gives a
// WebGL canvas's frame bottom row first. The frame is moved into a copy once, as it is later into
// the message, to see that it can be. Module.capturesFromVideoFrames: true once they are seen to
// work, false once they failed.
EM_JS(bool, TakeCanvasFrame, (void), {
    var works = Module["capturesFromVideoFrames"]; // Not yet known: undefined
    if (typeof VideoFrame == "undefined" || works == false) return false;
    var converts = false;
    function askedForFormat()
    {
        converts = true;
        return "RGBA";
    }
    var frame = null;
    try {
        frame = new VideoFrame(Module["canvas"], {"timestamp" : 0});
        if (!works) {
            var options = {};
            Object.defineProperty(options, "format", {"get" : askedForFormat});
            frame["allocationSize"](options);
            if (!converts) throw new Error("no RGBA conversion");
            frame = globalThis["structuredClone"](frame, {"transfer" : [frame]});
            Module["capturesFromVideoFrames"] = true;
        }
    } catch (error) {
        if (frame) frame.close();
        Module["capturesFromVideoFrames"] = false;
        return false;
    }
    Module.canvasFrame = frame;
    return true;
});

EM_JS(void, PostCaptureJob,
      (int job, int kind, int width, int height, double time, const unsigned char *pixels,
       int pixelBytes),
      {
          var message =
              {"job" : job, "kind" : kind, "width" : width, "height" : height, "time" : time};
          var transfer = [];
          if (pixelBytes > 0 && Module.canvasFrame) {
              message["frame"] = Module.canvasFrame;
              message["size"] = pixelBytes;
              transfer.push(Module.canvasFrame);
              Module.canvasFrame = null;
          } else if (pixelBytes > 0) {
              var bytes = HEAPU8.slice(pixels, pixels + pixelBytes);
              message["pixels"] = bytes;
              transfer.push(bytes.buffer);
          }
          Module.captureWorkerInstance.postMessage(message, transfer);
      });

// In the Web Worker: do each job the page hands over, those that came before this too, one after
// another, each once its pixels are in
EMSCRIPTEN_KEEPALIVE void ServeCaptureJobs(void)
{
    EM_ASM({
        // Resolves to whether the job's pixels are in
        function readPixels(message, at, size)
        {
            var pixels = message["pixels"];
            var frame = message["frame"];
            if (pixels && at) HEAPU8.set(pixels, at);
            if (!frame) return Promise.resolve(true);
            if (!at) {
                frame.close();
                return Promise.resolve(true);
            }
            return frame.copyTo(HEAPU8.subarray(at, at + size), {"format" : "RGBA"})
                .then(
                    function() { return true; },
                    function(error) {
                        err("WARNING: SYSTEM: A capture could not be read from the canvas: " +
                            error);
                        return false;
                    })
                .then(function(read) {
                    frame.close();
                    return read;
                });
        }
        function serve(message)
        {
            var size = message["pixels"] ? message["pixels"].length : message["size"] || 0;
            // A video frame's rows come top first, the game's own bottom first (as OpenGL reads
            // them)
            var at = _ReceiveCaptureJob(message["kind"], message["width"], message["height"],
                                        message["time"], size, !!message["frame"]);
            return readPixels(message, at, size).then(function(read) {
                var stopped = _DoReceivedCaptureJob(read);
                postMessage({"done" : message["job"], "stopped" : stopped});
            });
        }
        var served = Promise.resolve();
        function queue(message)
        {
            served = served.then(function() { return serve(message); });
        }
        (Module["waitingCaptureJobs"] || []).forEach(queue);
        self.onmessage = function(event)
        {
            queue(event.data);
        };
    });
}

// In the Web Worker: the page's next job arrives, claimed here, and its pixels, if any, are copied
// to the address returned (top row first from a video frame, else bottom first)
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
    if ((received != NULL) && (!pixelsRead || DoCaptureJob(received))) ReturnCaptureJob(received);
    received = NULL;
    return LastStoppedRecording();
}
