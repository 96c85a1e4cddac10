// Figures of the web build (a benchmark, not a test), each against its budget
// with PASS or FAIL, in Debian's headless Chromium on this machine:
// - what a player downloads (the page, the game, the capture worker and the
//   icons as in the zip for web game portals; Firefox asks for the home
//   screen's icon too), raw and compressed: at most 64 KiB with gzip;
// - the time from navigation to the first frame;
// - the game's pace, from the frames it draws, over 20 s on Chromium's own
//   60 Hz animation frames and on simulated displays from 24 to 240 Hz:
//   60.00 ± 0.10 (from 30 Hz up);
//   and over 5 s after a tab hidden for a second is shown again: 60.0 ± 0.5;
// - the page's animation frames later than 25 ms: at rest, over six F9
//   presses 1 s apart (at most one more than at rest) and over a 10 s
//   recording (at most two more), in Chromium, Firefox and WebKit, each with
//   the captures read from video frames of the canvas and as a browser
//   without VideoFrame reads them (glReadPixels, in the frame); the budgets
//   are Chromium's, with video frames, and hold only where its page at rest
//   missed at most 5 (else the run says REST NOT CLEAN instead);
// - the recording's playback time against the time recorded: within 2 %.
// - the pace in Firefox ESR and WebKitGTK on Xvfb, beside Chromium's:
//   60.00 ± 0.15 where the engine gives at least 15 animation frames a second;
// - a soak of --soak-minutes (10): random keys, a picture every 10 s and a
//   recording each minute; the page's memory grows at most 1 MiB after the
//   first minute, and no download's object URL is held at the end.
// Usage: node bench/web_figures.mjs [RUNS] [--soak-minutes N]; exits 1 when a
// budget fails. With --captures-only ENGINE...: only what captures cost, in
// those engines (QUINDLE_WEB_BUILD, as for the tests, says which build).
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { brotliCompressSync, constants, gzipSync } from "node:zlib";
import { engineNames, openGame as openEngineGame, startEngine } from "../tests/web/engines.mjs";
import {
  animationFrames, captureReadings, gifDelays, launchBrowser, openGame, readsFromVideoFrames, recordFor, serve,
} from "../tests/web/harness.mjs";
import { lateFrames } from "./late_frames.mjs";

let failed = false;
function budget(pass, text) {
  console.log(`${pass ? "PASS" : "FAIL"}  ${text}`);
  if (!pass) failed = true;
}

const budgetKiB = 64;
const restCleanAtMost = 5;
const { server, url, site } = await serve();
const files = ["index.html", "page.css", "page.js", "quindle.js", "quindle.wasm", "capture-worker.js",
  "quindle.svg", "quindle-192.png"];
const kb = (bytes) => (bytes / 1024).toFixed(1).padStart(8);
let raw = 0, gzip = 0, brotli = 0;
console.log(`${"file".padEnd(18)}${"raw KiB".padStart(8)}${"gzip".padStart(8)}${"brotli".padStart(8)}`);
for (const file of files) {
  const body = readFileSync(join(site, file));
  const g = gzipSync(body, { level: 9 }).length;
  const b = brotliCompressSync(body, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
  raw += body.length; gzip += g; brotli += b;
  console.log(`${file.padEnd(18)}${kb(body.length)}${kb(g)}${kb(b)}`);
}
console.log(`${"total".padEnd(18)}${kb(raw)}${kb(gzip)}${kb(brotli)}`);

const args = process.argv.slice(2);
const capturesAt = args.indexOf("--captures-only");
const capturesOnly = capturesAt >= 0 ? args.splice(capturesAt).slice(1) : null;
const soakAt = args.indexOf("--soak-minutes");
const soakMinutes = soakAt >= 0 ? Number(args.splice(soakAt, 2)[1]) : 10;
const runs = Number(args[0] ?? 5);
// Displays' rates, stood in for: slower than 60 the game runs the frames due
// together at one animation frame; budgets from 30 up.
const simulatedRates = [24, 30, 48, 50, 60, 75, 90, 120, 144, 240];
const browser = await launchBrowser();

// Game frames a second over `seconds`, read in the page's animation frames;
// with `hiddenFirst`, from the moment the tab, hidden for a second, is shown again.
async function pace(initScript, seconds, hiddenFirst = false) {
  const { page } = await openGame(browser, url, initScript);
  await page.waitForTimeout(1000);
  if (hiddenFirst) {
    await page.evaluate(() => window.hideTab(true));
    await page.waitForTimeout(1000);
    await page.evaluate(() => window.hideTab(false));
  }
  const inFrame = () => page.evaluate(() => new Promise((done) =>
    requestAnimationFrame(() => done({ frames: Module._FramesPaced(), time: performance.now() }))));
  const start = await inFrame();
  await page.waitForTimeout(seconds * 1000);
  const end = await inFrame();
  await page.close();
  return ((end.frames - start.frames) * 1000) / (end.time - start.time);
}

// The game's pace in another engine over `seconds`, and the animation frames
// the engine gave it a second, from the page's log of them.
async function enginePace(name, seconds) {
  const engine = await startEngine(name);
  try {
    const page = await engine.open(`${url}?frames=`);
    await new Promise((done) => setTimeout(done, 2000));
    const read = () => page.evaluate(() => ({ given: window.givenFrames.length, time: performance.now(),
                                              frames: Module._FramesPaced() }));
    const start = await read();
    await new Promise((done) => setTimeout(done, seconds * 1000));
    const end = await read();
    const ms = end.time - start.time;
    return { fps: ((end.frames - start.frames) * 1000) / ms, given: ((end.given - start.given) * 1000) / ms };
  } finally {
    await engine.close();
  }
}

// A long session: random keys, a picture every 10 s and a 10 s recording
// each minute, for `minutes`. The page's memory (its JavaScript heap, after a
// garbage collection, and the game's WebAssembly memory) after the first
// minute and at the end, and the object URLs of downloads still held once
// every download is more than a minute old (the page lets each go after one).
async function soak(minutes) {
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  await page.addInitScript(() => {
    const instantiate = WebAssembly.instantiate, streaming = WebAssembly.instantiateStreaming;
    const keep = (result) => {
      const exports = (result.instance ?? result).exports;
      window.gameMemory ??= Object.values(exports).find((value) => value instanceof WebAssembly.Memory);
      return result;
    };
    WebAssembly.instantiate = (...args) => instantiate(...args).then(keep);
    WebAssembly.instantiateStreaming = (...args) => streaming(...args).then(keep);
    const create = URL.createObjectURL, revoke = URL.revokeObjectURL;
    window.urlsHeld = new Set();
    URL.createObjectURL = (object) => {
      const made = create(object);
      window.urlsHeld.add(made);
      return made;
    };
    URL.revokeObjectURL = (made) => {
      window.urlsHeld.delete(made);
      revoke(made);
    };
  });
  await page.goto(url);
  await page.waitForFunction(() => !document.getElementById("record").disabled && Module._FramesPaced() > 2);
  const session = await page.context().newCDPSession(page);
  const memory = async () => {
    await session.send("HeapProfiler.collectGarbage");
    const { usedSize } = await session.send("Runtime.getHeapUsage");
    const wasm = await page.evaluate(() => window.gameMemory.buffer.byteLength);
    return { heap: usedSize, wasm };
  };
  let downloads = 0;
  page.on("download", () => downloads++);
  const keys = ["w", "a", "s", "d"];
  const start = Date.now();
  let afterFirstMinute = null, nextPicture = 10, recordingFrom = null;
  while (Date.now() - start < minutes * 60000) {
    const second = (Date.now() - start) / 1000;
    if (afterFirstMinute === null && second >= 60) afterFirstMinute = await memory();
    if (second >= nextPicture) {
      await page.click("#save-picture");
      nextPicture += 10;
    }
    if (recordingFrom === null && second % 60 >= 25 && second % 60 < 30) {
      await page.click("#record");
      recordingFrom = second;
    } else if (recordingFrom !== null && second - recordingFrom >= 10) {
      await page.click("#record");
      recordingFrom = null;
    }
    const key = keys[Math.floor(Math.random() * keys.length)];
    await page.keyboard.down(key);
    await page.waitForTimeout(100 + Math.random() * 400);
    await page.keyboard.up(key);
  }
  if (recordingFrom !== null) await page.click("#record");
  // A soak of a minute or less: its memory at its end stands for the first minute's
  afterFirstMinute ??= await memory();
  await page.waitForTimeout(62000);
  const end = await memory();
  const held = await page.evaluate(() => window.urlsHeld.size);
  await page.close();
  return { afterFirstMinute, end, held, downloads };
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// What captures cost the page in the engine `name`, read each way: its late
// animation frames at rest for 10 s, over six F9 presses 1 s apart and over a
// 10 s recording, and the recording's playback against the time recorded.
async function capturesCost(name) {
  const engine = await startEngine(name);
  const costs = [];
  try {
    for (const { query } of captureReadings) {
      const page = await openEngineGame(engine, url + query);
      const rest = await lateFrames(page, () => sleep(10000));
      const pictures = await lateFrames(page, async () => {
        for (let i = 0; i < 6; i++) {
          await page.keyDown("F9");
          await sleep(200);
          await page.keyUp("F9");
          await sleep(800);
          await engine.nextDownload();
        }
      });
      let recorded = 0, recording;
      const record = await lateFrames(page, async () => {
        recorded = await recordFor(page, 10);
        recording = await engine.nextDownload();
      });
      const fromVideoFrames = await readsFromVideoFrames(page);
      const delays = gifDelays(recording.bytes);
      const played = delays.reduce((sum, delay) => sum + delay, 0) / 100;
      await page.close();
      costs.push({ query, fromVideoFrames, rest, pictures, record, delays, played, recorded });
    }
  } finally {
    await engine.close();
  }
  return costs;
}

const capturesLine = (what, f) => `  ${what}: ${f.late} of ${f.frames} animation frames later than 25 ms ` +
  `(longest ${f.longest.toFixed(1)} ms; ${f.rate.toFixed(2)} a second); frame work median ` +
  `${f.work.median.toFixed(1)} ms, 95th percentile ${f.work.p95.toFixed(1)}, longest ${f.work.longest.toFixed(1)}`;

// What captures cost in the engine `name`, each way of reading, printed.
async function printCapturesCost(name) {
  const costs = await capturesCost(name);
  for (const c of costs) {
    console.log(`${name}, ${c.fromVideoFrames ? "read from video frames" : "read with glReadPixels"}` +
      `${c.query ? " (VideoFrame taken away)" : ""}:`);
    console.log(capturesLine("at rest, 10 s", c.rest));
    console.log(capturesLine("six F9 presses 1 s apart", c.pictures));
    console.log(capturesLine("a 10 s recording", c.record));
    console.log(`  recording: ${c.delays.length} pictures, plays ${c.played.toFixed(2)} s for ` +
      `${c.recorded.toFixed(2)} s recorded (${(c.delays.length / c.recorded).toFixed(1)} pictures a second)`);
  }
  return costs;
}

if (capturesOnly) {
  try {
    for (const name of capturesOnly.length ? capturesOnly : engineNames) await printCapturesCost(name);
  } finally {
    await browser.close();
    server.close();
  }
  process.exit(0);
}

try {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const game = await openGame(browser, url);
    times.push(game.firstFrameMs);
    await game.page.close();
  }
  times.sort((a, b) => a - b);
  console.log(`navigation to first frame: median ${times[Math.floor(times.length / 2)]} ms ` +
    `(min ${times[0]}, max ${times.at(-1)}, ${runs} loads, from a server on 127.0.0.1)`);

  const at60 = await pace(undefined, 20);
  const atRate = [];
  for (const hz of simulatedRates) atRate.push([hz, await pace(animationFrames(hz), 20)]);
  const shownAgain = await pace(animationFrames(), 5, true);
  console.log(`pace: ${at60.toFixed(3)} frames a second on Chromium's 60 Hz animation frames (20 s), ` +
    `${shownAgain.toFixed(3)} in the 5 s after a hidden tab is shown again`);
  console.log(`pace on simulated displays (20 s each): ` +
    atRate.map(([hz, fps]) => `${hz} Hz ${fps.toFixed(3)}`).join(", "));

  const engines = [];
  for (const name of ["firefox", "webkit"]) engines.push([name, await enginePace(name, 20)]);
  console.log(`pace in other engines (20 s each, on Xvfb): ` + engines.map(([name, { fps, given }]) =>
    `${name} ${fps.toFixed(3)} frames a second on ${given.toFixed(2)} animation frames a second`).join(", "));

  const costs = {};
  for (const name of engineNames) costs[name] = await printCapturesCost(name);
  const { rest, pictures, record, played, recorded } = costs.chromium[0];

  const soaked = await soak(soakMinutes);
  const mib = (bytes) => (bytes / 1048576).toFixed(2);
  const grown = (soaked.end.heap + soaked.end.wasm) - (soaked.afterFirstMinute.heap + soaked.afterFirstMinute.wasm);
  console.log(`soak, ${soakMinutes} minutes: JavaScript heap ${mib(soaked.afterFirstMinute.heap)} MiB after ` +
    `the first minute, ${mib(soaked.end.heap)} at the end; WebAssembly memory ${mib(soaked.afterFirstMinute.wasm)} ` +
    `and ${mib(soaked.end.wasm)} MiB; ${soaked.downloads} downloads, ${soaked.held} object URLs still held`);

  budget(gzip <= budgetKiB * 1024,
    `the whole download at most ${budgetKiB} KiB with gzip: ${(gzip / 1024).toFixed(1)} KiB`);
  budget(Math.abs(at60 - 60) <= 0.1, `pace 60.00 ± 0.10 frames a second at 60 Hz: ${at60.toFixed(3)}`);
  for (const [hz, fps] of atRate.filter(([hz]) => hz >= 30))
    budget(Math.abs(fps - 60) <= 0.1, `pace 60.00 ± 0.10 frames a second at ${hz} Hz: ${fps.toFixed(3)}`);
  for (const [name, { fps, given }] of engines)
    if (given >= 15) budget(Math.abs(fps - 60) <= 0.15, `pace 60.00 ± 0.15 frames a second in ${name}: ${fps.toFixed(3)}`);
    else console.log(`(no budget for ${name}: it gave ${given.toFixed(2)} animation frames a second)`);
  budget(grown <= 1048576, `soak: memory growth after the first minute at most 1 MiB: ${mib(grown)} MiB`);
  budget(soaked.held === 0, `soak: every download's object URL released: ${soaked.held} held`);
  budget(Math.abs(shownAgain - 60) <= 0.5,
    `pace 60.0 ± 0.5 frames a second after a hidden tab is shown again: ${shownAgain.toFixed(3)}`);
  // A page that misses frames at rest already says nothing of what captures cost.
  if (rest.late > restCleanAtMost) {
    console.log(`REST NOT CLEAN  Chromium missed ${rest.late} animation frames at rest (more than ` +
      `${restCleanAtMost}): no budget for F9 (${pictures.late} late) or the recording (${record.late} late)`);
  } else {
    budget(pictures.late <= rest.late + 1,
      `F9 (Chromium, video frames): late animation frames at most rest + 1: ${pictures.late} vs ${rest.late}`);
    budget(record.late <= rest.late + 2,
      `recording (Chromium, video frames): late animation frames at most rest + 2: ${record.late} vs ${rest.late}`);
  }
  budget(Math.abs(played - recorded) <= 0.02 * recorded,
    `playback within 2 % of the time recorded: ${played.toFixed(2)} s for ${recorded.toFixed(2)} s`);
} finally {
  await browser.close();
  server.close();
}
process.exitCode = failed ? 1 : 0;
