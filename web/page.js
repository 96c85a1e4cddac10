// The game's page: the buttons, the words it says, and loading the game.
//
// The page lives in other sites' frames, under their rules: no script or
// style of it is inline (it declares a strict Content-Security-Policy of its
// own), a feature the host turns off stops nothing, and where a rule stops
// something the player would miss, the page says so.
// The page's policy (index.html) in force, 'self' as its folder: an origin
// alone would let the page reach the rest of its host, and in a frame whose
// origin is opaque some engines match 'self' to nothing.
(function () {
  var policy = document.querySelector('meta[name="quindle-policy"]');
  var inForce = document.createElement("meta");
  inForce.httpEquiv = "Content-Security-Policy";
  var folder = /^https?:$/.test(location.protocol) ? new URL(".", location.href).href : "'self'";
  inForce.content = policy.content.split("'self'").join(folder);
  document.head.appendChild(inForce);
})();
var canvas = document.getElementById("canvas");
var pictureButton = document.getElementById("save-picture");
var recordButton = document.getElementById("record");
var recording = false;
// A frame sandboxed without allow-same-origin has an opaque origin: no file
// of the game's folder can be fetched there, only loaded by <script>.
var opaqueOrigin = self.origin === "null";
// A sandbox may refuse downloads, and the page cannot see whether it does;
// it sees a sandbox: any sandboxed frame refuses setting document.domain, even
// to itself (asked in a frame only, where a sandbox is found).
var sandboxed = opaqueOrigin || (window.self !== window.top && (function () {
  try {
    document.domain = document.domain;
    return false;
  } catch (error) {
    return true;
  }
})());

// Gamepads count as none where the host's Permissions-Policy blocks them:
// there getGamepads() throws, and would throw out of the game's frame loop.
if (navigator.getGamepads) {
  var gamepads = navigator.getGamepads.bind(navigator);
  navigator.getGamepads = function () {
    try {
      return gamepads();
    } catch (error) {
      return [];
    }
  };
}

// The keys reach the game while the canvas has the focus: on opening the
// page (but in a portal's frame, whose page keeps the keys until the player
// clicks into the game), on a click anywhere in it but on a button (the
// first click into a portal's frame, and back into it after the portal's
// page had the keys), and after each capture button.
document.addEventListener("click", function (event) {
  if (!(event.target instanceof Element && event.target.closest("button"))) canvas.focus();
});
if (window.self === window.top) window.addEventListener("load", function () { canvas.focus(); });

// A short line over the field, for a while.
var NOTICE_SHOWN_MS = 6000;
var notice = document.getElementById("notice");
var noticeHiding = 0;
function say(text) {
  notice.textContent = text;
  notice.hidden = false;
  clearTimeout(noticeHiding);
  noticeHiding = setTimeout(function () { notice.hidden = true; }, NOTICE_SHOWN_MS);
}

// Said at each capture asked for (F9, Ctrl+F9 or a button), where it may not
// arrive as a download.
var capturesOff = "";
function captureAsked() {
  if (capturesOff) say(capturesOff);
  else if (sandboxed)
    say("This site's frame may refuse downloads: if no file arrives, it must allow them (allow-downloads).");
}
window.addEventListener("keydown", function (event) {
  if (event.keyCode === 120 && !event.repeat && !event.altKey && !event.metaKey) captureAsked();
}, true);

// The same captures as F9 and Ctrl+F9 (F12 and Ctrl+F12 on the desktop,
// which browsers keep for themselves); each one arrives as a download.
pictureButton.addEventListener("click", function () {
  captureAsked();
  Module._RequestScreenshot();
  canvas.focus();
});
recordButton.addEventListener("click", function () {
  captureAsked();
  Module._RequestGifRecordingToggle();
  canvas.focus();
});

// When the game cannot run, the page says why in place of the field, and
// what to try; the first reason found is the one said.
var reasons = {
  webgl: ["It draws with WebGL, which this browser does not offer or has turned off.",
          "Turn on hardware acceleration (graphics acceleration) in the browser's settings " +
          "and reload the page, or open it in another browser."],
  load: ["Its game files did not load, or this browser cannot run them.",
         "Reload the page. If it happens again, open it in an up-to-date browser."],
  policy: ["This site's Content-Security-Policy refuses WebAssembly, which the game runs on.",
           "Whoever puts the game online must allow 'wasm-unsafe-eval' in the policy's script-src."],
  lost: ["The graphics context was lost, so the game stopped.",
         "It goes on by itself when the browser gives the context back; if it does not, reload the page."]
};
var cannotRunFor = null;
// The field, the touch buttons and the help line, or else the message.
function showField(field) {
  document.getElementById("cannot-run").hidden = field;
  canvas.hidden = !field;
  document.getElementById("pad").hidden = !field;
  document.getElementById("help").hidden = !field;
  pictureButton.disabled = recordButton.disabled = !(field && started && !capturesOff);
}
function cannotRun(reason) {
  if (cannotRunFor) return;
  cannotRunFor = reason;
  document.getElementById("cannot-run-why").textContent = reasons[reason][0];
  document.getElementById("cannot-run-try").textContent = reasons[reason][1];
  showField(false);
  recording = false;
}
// Whether WebAssembly is there but refused (by a Content-Security-Policy):
// the smallest module cannot be made or run (WebKit refuses only the latter).
function webAssemblyRefused() {
  if (typeof WebAssembly !== "object") return false;
  try {
    new WebAssembly.Instance(new WebAssembly.Module(new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0])));
    return false;
  } catch (error) {
    return true;
  }
}
// Until the game runs, an error on the page is its loading failing, said in
// place of the field: a network error fetching its WebAssembly, or its
// refusal, reaches the page only as a rejected promise nobody handles.
var started = false;
function failedLoading(event) {
  if (started) return;
  cannotRun(webAssemblyRefused() ? "policy" : "load");
  event.preventDefault();
}
window.addEventListener("error", failedLoading);
window.addEventListener("unhandledrejection", failedLoading);

// While the game's WebGL context is lost its frames stop, so that it makes no
// WebGL call, and a recording running is finished and downloaded with the
// pictures it has. Asked to (the default prevented), the browser gives the
// context back: the game goes on where it was, its keys on the canvas again.
canvas.addEventListener("webglcontextlost", function (event) {
  event.preventDefault();
  if (started) {
    Module._FinishGifRecordingNow();
    Module._StopFrames();
  }
  cannotRun("lost");
});
canvas.addEventListener("webglcontextrestored", function () {
  if (cannotRunFor !== "lost") return;
  cannotRunFor = null;
  showField(true);
  window.fitField();
  if (started) Module._RestartFrames();
  canvas.focus();
});
// Leaving the page while a recording runs would lose it: the browser asks first.
window.addEventListener("beforeunload", function (event) {
  if (!recording) return;
  event.preventDefault();
  event.returnValue = true; // for browsers before preventDefault() asked
});

var Module = {
  canvas: canvas,
  // Captures are encoded in a Web Worker running the game's code (capture-worker.js).
  captureWorker: "capture-worker.js",
  print: function (text) { console.log(text); },
  printErr: function (text) { console.warn(text); },
  // The buttons work once the game runs.
  onRuntimeInitialized: function () {
    started = true;
    showField(!cannotRunFor);
  },
  // Told by the game when it finds no WebGL to draw with.
  onNoWebGL: function () { cannotRun("webgl"); },
  // The game's code did not load (the file, or WebAssembly) or stopped.
  onAbort: function () { cannotRun(webAssemblyRefused() ? "policy" : "load"); },
  // Told by the game when its capture worker cannot start or stopped: the
  // buttons say why they are off, and so does the page at F9.
  onCapturesOff: function () {
    capturesOff = "Captures are off: this site's frame does not let the game start their worker.";
    pictureButton.title = recordButton.title = capturesOff;
    showField(!cannotRunFor);
  },
  // Told by the game when a recording starts and stops, by key or button.
  onGifRecording: function (on) {
    recording = on;
    recordButton.textContent = on ? "Stop" : "Record";
  }
};

// The game itself, after the page's other scripts; where the origin is
// opaque, its WebAssembly comes first, carried in a script.
[opaqueOrigin ? "quindle-wasm.js" : "", "quindle.js"].forEach(function (file) {
  if (!file) return;
  var script = document.createElement("script");
  script.src = file;
  script.async = false;
  script.addEventListener("error", function () { cannotRun("load"); });
  document.body.appendChild(script);
});
