// rcapture_web: the browser's capture worker.
//
// Captures are encoded in a Web Worker, so that the page never freezes for them. The worker runs
// the game's own code without the game's loop: a script of the page's (Module.captureWorker)
// loads it there and calls ServeCaptureJobs(). The page hands each job over as a message, its
// pixels copied out of the game's memory; the worker does it with rcapture_worker.c's code, says
// when it is done, and hands each file it makes back to the page, which offers it as a download.

#include <emscripten/emscripten.h>

#include "rcapture.h"

EM_JS(bool, StartWorker, (void), {
    if (typeof Worker == "undefined") return false;
    var worker = new Worker(Module["captureWorker"] || "capture-worker.js");
    worker.onmessage = function(event)
    {
        var message = event.data;
        if ("print" in message) out(message["print"]);
        if ("printErr" in message) err(message["printErr"]);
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
        err("WARNING: SYSTEM: The capture worker failed: " + event.message);
    };
    Module.captureWorkerInstance = worker;
    return true;
});

EM_JS(void, PostJob,
      (int job, int kind, int width, int height, double time, const unsigned char *pixels,
       int pixelBytes),
      {
          var message =
              {"job" : job, "kind" : kind, "width" : width, "height" : height, "time" : time};
          var transfer = [];
          if (pixelBytes > 0) {
              var bytes = HEAPU8.slice(pixels, pixels + pixelBytes);
              message["pixels"] = bytes;
              transfer.push(bytes.buffer);
          }
          Module.captureWorkerInstance.postMessage(message, transfer);
      });

// In the Web Worker: do each job the page hands over, those that came before this too
EM_JS(void, ServeJobs, (void), {
    function serve(message)
    {
        var pixels = message["pixels"];
        var size = pixels ? pixels.length : 0;
        var at = _ReceiveCaptureJob(message["kind"], message["width"], message["height"],
                                    message["time"], size);
        if (at && size) HEAPU8.set(pixels, at);
        var stopped = _DoReceivedCaptureJob();
        postMessage({"done" : message["job"], "stopped" : stopped});
    }
    (Module["waitingCaptureJobs"] || []).forEach(serve);
    self.onmessage = function(event)
    {
        serve(event.data);
    };
});

// The JavaScript above is only linked in with C that is called from elsewhere

bool StartWebCaptureWorker(void)
{
    return StartWorker();
}

void PostCaptureJob(int job, int kind, int width, int height, double time,
                    const unsigned char *pixels, int pixelBytes)
{
    PostJob(job, kind, width, height, time, pixels, pixelBytes);
}

EMSCRIPTEN_KEEPALIVE void ServeCaptureJobs(void)
{
    ServeJobs();
}
