// Figures of the web build (a benchmark, not a test): what a player downloads,
// raw and compressed, against its budget of 60 KiB with gzip, and the time
// from navigation to the first frame in Debian's Chromium on this machine.
// Usage: node bench/web_figures.mjs [RUNS]; exits 1 when the size budget fails.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { brotliCompressSync, constants, gzipSync } from "node:zlib";
import { launchBrowser, openGame, serve, webBuild } from "../tests/web/harness.mjs";

const budgetKiB = 60;
const files = ["index.html", "quindle.js", "quindle.wasm"];
const kb = (bytes) => (bytes / 1024).toFixed(1).padStart(8);
let raw = 0, gzip = 0, brotli = 0;
console.log(`${"file".padEnd(14)}${"raw KiB".padStart(8)}${"gzip".padStart(8)}${"brotli".padStart(8)}`);
for (const file of files) {
  const body = readFileSync(join(webBuild, file));
  const g = gzipSync(body, { level: 9 }).length;
  const b = brotliCompressSync(body, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
  raw += body.length; gzip += g; brotli += b;
  console.log(`${file.padEnd(14)}${kb(body.length)}${kb(g)}${kb(b)}`);
}
console.log(`${"total".padEnd(14)}${kb(raw)}${kb(gzip)}${kb(brotli)}`);

const runs = Number(process.argv[2] ?? 5);
const { server, url } = await serve();
const browser = await launchBrowser();
const times = [];
try {
  for (let i = 0; i < runs; i++) {
    const game = await openGame(browser, url);
    times.push(game.firstFrameMs);
    await game.page.close();
  }
} finally {
  await browser.close();
  server.close();
}
times.sort((a, b) => a - b);
console.log(`navigation to first frame: median ${times[Math.floor(times.length / 2)]} ms ` +
  `(min ${times[0]}, max ${times.at(-1)}, ${runs} loads, from a server on 127.0.0.1)`);
const fits = gzip <= budgetKiB * 1024;
console.log(`${fits ? "PASS" : "FAIL"}  page + script + wasm at most ${budgetKiB} KiB with gzip: ` +
  `${(gzip / 1024).toFixed(1)} KiB`);
process.exitCode = fits ? 0 : 1;
