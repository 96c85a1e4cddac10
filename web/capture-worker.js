// Quindle's capture worker: the game's own code (quindle.js), loaded in a Web
// Worker without starting the game, encodes the screenshots and recordings the
// page hands over, so that the page never waits for them.
var Module = {
  noInitialRun: true,
  waitingCaptureJobs: [],
  print: function (text) { postMessage({ print: text }); },
  printErr: function (text) { postMessage({ printErr: text }); },
  onRuntimeInitialized: function () { Module._ServeCaptureJobs(); },
};
// Jobs that come before the code is ready wait for it.
self.onmessage = function (event) { Module.waitingCaptureJobs.push(event.data); };
importScripts("quindle.js");
