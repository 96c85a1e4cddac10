// Figures of the web build (a benchmark, not a test), each against its budget
// with PASS or FAIL, in Debian's headless Chromium on this machine:
// - what a player downloads (the page, the game and the capture worker as in
//   the zip for web game portals), raw and compressed: at most 60 KiB with gzip;
// - the time from navigation to the first frame;
// - the game's pace, from the frames it draws, over 20 s on Chromium's own
//   60 Hz animation frames and on simulated displays from 24 to 240 Hz:
//   60.00 ± 0.10 (from 30 Hz up);
//   and over 5 s after a tab hidden for a second is shown again: 60.0 ± 0.5;
// - the page's animation frames later than 25 ms: at rest, over six F12
//   presses 1 s apart (at most one more than at rest) and over a 10 s
//   recording (at most two more);
// - the recording's playback time against the time recorded: within 2 %.
// Usage: node bench/web_figures.mjs [RUNS]; exits 1 when a budget fails.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { brotliCompressSync, constants, gzipSync } from "node:zlib";
import {
  animationFrames, gifDelays, launchBrowser, openGame, recordFor, serve,
} from "../tests/web/harness.mjs";

let failed = false;
function budget(pass, text) {
  console.log(`${pass ? "PASS" : "FAIL"}  ${text}`);
  if (!pass) failed = true;
}

const budgetKiB = 60;
const { server, url, site } = await serve();
const files = ["index.html", "fit.js", "touch.js", "quindle.js", "quindle.wasm", "capture-worker.js"];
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

const runs = Number(process.argv[2] ?? 5);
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

// The page's animation frames later than 25 ms while `action` runs.
async function lateFrames(page, action) {
  await page.evaluate(() => {
    const intervals = (window.intervals = []);
    let last = performance.now();
    const tick = (time) => {
      if (window.intervals !== intervals) return;
      intervals.push(time - last);
      last = time;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  await action();
  const intervals = await page.evaluate(() => {
    const done = window.intervals;
    window.intervals = null;
    return done;
  });
  const seconds = intervals.reduce((sum, ms) => sum + ms, 0) / 1000;
  return { late: intervals.filter((ms) => ms > 25).length, frames: intervals.length,
           longest: Math.max(...intervals), rate: intervals.length / seconds };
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

  const game = await openGame(browser, url);
  const { page } = game;
  const rest = await lateFrames(page, () => page.waitForTimeout(10000));
  const f12 = await lateFrames(page, async () => {
    for (let i = 0; i < 6; i++) {
      await page.keyboard.down("F12");
      await page.waitForTimeout(200);
      await page.keyboard.up("F12");
      await page.waitForTimeout(800);
    }
  });
  let recorded = 0, recording;
  const record = await lateFrames(page, async () => {
    [recording, recorded] = await Promise.all([
      page.waitForEvent("download", { timeout: 30000 }),
      recordFor(page, 10),
    ]);
  });
  const delays = gifDelays(readFileSync(await recording.path()));
  const played = delays.reduce((sum, delay) => sum + delay, 0) / 100;
  await page.close();
  const line = (what, f) => `${what}: ${f.late} of ${f.frames} animation frames later than 25 ms ` +
    `(longest ${f.longest.toFixed(1)} ms; ${f.rate.toFixed(2)} a second)`;
  console.log(line("at rest, 10 s", rest));
  console.log(line("six F12 presses 1 s apart", f12));
  console.log(line("a 10 s recording", record));
  console.log(`recording: ${delays.length} pictures, plays ${played.toFixed(2)} s for ` +
    `${recorded.toFixed(2)} s recorded (${(delays.length / recorded).toFixed(1)} pictures a second)`);

  budget(gzip <= budgetKiB * 1024,
    `the whole download at most ${budgetKiB} KiB with gzip: ${(gzip / 1024).toFixed(1)} KiB`);
  budget(Math.abs(at60 - 60) <= 0.1, `pace 60.00 ± 0.10 frames a second at 60 Hz: ${at60.toFixed(3)}`);
  for (const [hz, fps] of atRate.filter(([hz]) => hz >= 30))
    budget(Math.abs(fps - 60) <= 0.1, `pace 60.00 ± 0.10 frames a second at ${hz} Hz: ${fps.toFixed(3)}`);
  budget(Math.abs(shownAgain - 60) <= 0.5,
    `pace 60.0 ± 0.5 frames a second after a hidden tab is shown again: ${shownAgain.toFixed(3)}`);
  budget(f12.late <= rest.late + 1, `F12: late animation frames at most rest + 1: ${f12.late} vs ${rest.late}`);
  budget(record.late <= rest.late + 2,
    `recording: late animation frames at most rest + 2: ${record.late} vs ${rest.late}`);
  budget(Math.abs(played - recorded) <= 0.02 * recorded,
    `playback within 2 % of the time recorded: ${played.toFixed(2)} s for ${recorded.toFixed(2)} s`);
} finally {
  await browser.close();
  server.close();
}
process.exitCode = failed ? 1 : 0;
