// Quindle's capture worker: the game's own code (quindle.js), loaded in a Web
// Worker without starting the game, encodes the screenshots and recordings the
// page hands over, so that the page never waits for them. Started from a Blob
// (in a frame whose origin is opaque), it is told its folder, and takes the
// WebAssembly from the script that carries it, as the page does there.
var Module = {
  noInitialRun: true,
  waitingCaptureJobs: [],
  print: function (text) { postMessage({ print: text }); },
  printErr: function (text) { postMessage({ printErr: text }); },
  onRuntimeInitialized: function () { Module._ServeCaptureJobs(); },
  onAbort: function () { postMessage({ off: true }); },
};
// Jobs that come before the code is ready wait for it.
self.onmessage = function (event) { Module.waitingCaptureJobs.push(event.data); };
var folder = self.captureWorkerFolder || "";
if (self.origin === "null") importScripts(folder + "quindle-wasm.js");
importScripts(folder + "quindle.js");
