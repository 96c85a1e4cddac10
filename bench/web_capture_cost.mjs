// What captures cost the page in headless Chromium, and where that cost goes:
// 10 s at rest, six F9 presses 1 s apart, and a 10 s recording, each with the
// page's animation frames later than 25 ms; then the same three again under
// Chromium's own trace (which costs frames of its own), summed per process and
// thread (CPU time of the tasks each ran: the page's main thread, the capture
// worker, the GPU process's threads that make and copy the video frames).
// Where the page at rest already misses more than 5 animation frames, the run
// says so: its figures say nothing about the captures.
// Usage: QUINDLE_WEB_BUILD=FOLDER node bench/web_capture_cost.mjs [LABEL]
// (FOLDER: a build of the web preset; build/web by default). To compare two
// builds, run it for each in turn, several times, alternating.
import { openGame, launchBrowser, readsFromVideoFrames, recordFor, serve } from "../tests/web/harness.mjs";
import { lateFrames } from "./late_frames.mjs";

const label = process.argv[2] ?? "build";
const { server, url } = await serve();
const browser = await launchBrowser();
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// The page's animation frames while `action` runs, with Chromium's trace of
// the same time: each thread's CPU milliseconds in top-level tasks.
async function phase(page, action, traced) {
  if (traced) await browser.startTracing(page, { categories: ["toplevel", "__metadata"] });
  const { late, frames } = await lateFrames(page, action);
  if (!traced) return { late, frames };
  const trace = JSON.parse((await browser.stopTracing()).toString());
  const names = new Map();
  const processes = new Map();
  for (const event of trace.traceEvents) {
    if (event.ph !== "M") continue;
    if (event.name === "thread_name") names.set(`${event.pid}:${event.tid}`, event.args.name);
    if (event.name === "process_name") processes.set(event.pid, event.args.name);
  }
  const threads = new Map();
  for (const event of trace.traceEvents) {
    if (event.ph !== "X" || event.cat !== "toplevel" || event.tdur === undefined) continue;
    const thread = names.get(`${event.pid}:${event.tid}`) ?? `thread ${event.tid}`;
    const key = `${processes.get(event.pid) ?? "process"} / ${thread.replace(/\d+$/, "")}`;
    threads.set(key, (threads.get(key) ?? 0) + event.tdur / 1000);
  }
  return { late, frames, threads };
}

try {
  const { page } = await openGame(browser, url);
  await sleep(2000);
  const downloads = [];
  page.on("download", (download) => downloads.push(download));
  const parts = async (traced) => [
    await phase(page, () => sleep(10000), traced),
    await phase(page, async () => {
      for (let i = 0; i < 6; i++) {
        await page.keyboard.down("F9");
        await sleep(200);
        await page.keyboard.up("F9");
        await sleep(800);
      }
    }, traced),
    await phase(page, () => recordFor(page, 10), traced),
  ];
  const [rest, pictures, record] = await parts(false);
  const traced = await parts(true);
  await sleep(1000);
  const fromVideoFrames = await readsFromVideoFrames(page);
  await page.close();

  const phases = [["at rest, 10 s", rest], ["six F9 presses", pictures], ["a 10 s recording", record]];
  console.log(`${label}: ${downloads.length} downloads, read from video frames: ${fromVideoFrames}` +
    (rest.late > 5 ? `; REST NOT CLEAN (${rest.late} late at rest): this run says nothing of the captures` : ""));
  for (const [what, figures] of phases)
    console.log(`  ${what}: ${figures.late} of ${figures.frames} animation frames later than 25 ms`);
  phases.forEach((entry, i) => { entry[1] = traced[i]; });
  console.log(`  traced: ${traced.map((f) => `${f.late} of ${f.frames}`).join(", ")} late`);
  const keys = [...new Set(phases.flatMap(([, f]) => [...f.threads.keys()]))]
    .filter((key) => phases.some(([, f]) => (f.threads.get(key) ?? 0) >= 50))
    .sort((a, b) => (traced[2].threads.get(b) ?? 0) - (traced[2].threads.get(a) ?? 0));
  console.log(`  CPU ms over each part, by thread (those over 50 ms in any):${"rest".padStart(12)}` +
    `${"F9 x6".padStart(8)}${"record".padStart(8)}`);
  for (const key of keys)
    console.log(`    ${key.padEnd(60)}${phases.map(([, f]) => (f.threads.get(key) ?? 0).toFixed(0).padStart(8)).join("")}`);
} finally {
  await browser.close();
  server.close();
}
