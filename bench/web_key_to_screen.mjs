// Key to screen as a player meets it, in the three engines headful on an Xvfb
// of their own: a real key press through XTest at a random moment, and the
// time until the browser window's own pixels on the X server show the square
// moved. Beside each engine's game, a bare WebGL page in the same engine with
// the game's frame order (the keys read as the animation frame starts, the
// square drawn, then moved), and the desktop game on an Xvfb of its own timed
// the same way. Budget: each engine's median at most its bare page's + 4 ms.
// Usage: node bench/web_key_to_screen.mjs [PRESSES [ENGINE...]] (PRESSES a
// target, in eight rounds alternating with its bare page, each a page of its
// own, 80 by default; all three engines by default). Chromium here lands each
// page it opens in one of its compositor's states, a refresh apart, the bare
// page as the game: the rounds sample them for both. The desktop game is build/dev/quindle, or
// QUINDLE_DESKTOP_GAME.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { engineNames, openGame, startEngine } from "../tests/web/engines.mjs";
import { root, serve, startXvfb } from "../tests/web/harness.mjs";
import { startKeys } from "../tests/web/xkeys.mjs";

const presses = Number(process.argv[2] ?? 80);
const engines = process.argv.length > 3 ? process.argv.slice(3) : engineNames;
const rounds = 8;
const budgetMs = 4;
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// The game's colours and its frame order, and nothing else.
const barePage = `<!doctype html>
<html><body style="margin: 0; background: #f5f5f5">
<canvas id="canvas" width="1280" height="720" tabindex="0"></canvas>
<script>
const gl = document.getElementById("canvas").getContext("webgl", { antialias: false });
const held = new Set(), tapped = new Set();
addEventListener("keydown", (event) => { held.add(event.code); tapped.add(event.code); event.preventDefault(); });
addEventListener("keyup", (event) => held.delete(event.code));
let x = 400;
function frame() {
  const step = (code) => held.has(code) || tapped.has(code);
  const right = step("KeyD"), left = step("KeyA");
  tapped.clear();
  gl.disable(gl.SCISSOR_TEST);
  gl.clearColor(245 / 255, 245 / 255, 245 / 255, 1);
  gl.clear(gl.COLOR_BUFFER_BIT);
  gl.enable(gl.SCISSOR_TEST);
  gl.scissor(x, 720 - 300 - 50, 50, 50);
  gl.clearColor(0, 121 / 255, 241 / 255, 1);
  gl.clear(gl.COLOR_BUFFER_BIT);
  x += (right ? 3 : 0) - (left ? 3 : 0);
  requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
</script></body></html>
`;

// `count` presses, D and A in turn, each at a random moment: the key is held
// until the pixel beside the square on its way changes. Milliseconds each.
async function timePresses(keys, count) {
  const codes = { d: await keys.keycode("d"), a: await keys.keycode("a") };
  const times = [];
  for (let i = 0; i < count; i++) {
    await sleep(150 + Math.random() * 250);
    const square = await keys.square();
    if (!square) throw new Error("the square is not on the screen");
    const right = i % 2 === 0;
    const x = right ? square.x + 50 : square.x - 1;
    const ms = await keys.pressUntil(right ? codes.d : codes.a, x, square.y + 25, 2000);
    if (ms === null) throw new Error(`a press of ${right ? "D" : "A"} did not move the square within 2 s`);
    times.push(ms);
  }
  return times;
}

async function inEngine(name, url, bareUrl) {
  const engine = await startEngine(name, { realKeys: true });
  const times = { game: [], bare: [] };
  try {
    engine.keys.layout("us");
    for (let round = 0; round < rounds; round++)
      for (const target of ["game", "bare"]) {
        const page = target === "game" ? await openGame(engine, url) : await engine.open(bareUrl);
        await sleep(2000);
        await engine.keys.focus();
        await page.evaluate(() => document.getElementById("canvas").focus());
        times[target].push(...(await timePresses(engine.keys, presses / rounds)));
        await page.close();
      }
  } finally {
    await engine.close();
  }
  return times;
}

async function onDesktop() {
  const { display, stop } = await startXvfb();
  const folder = mkdtempSync(join(tmpdir(), "quindle-keys-"));
  const game = spawn(process.env.QUINDLE_DESKTOP_GAME ?? join(root, "build/dev/quindle"), [], {
    cwd: folder, env: { ...process.env, DISPLAY: display }, stdio: "ignore",
  });
  const keys = startKeys(display);
  try {
    await sleep(3000);
    await keys.focus();
    return await timePresses(keys, presses);
  } finally {
    keys.stop();
    game.kill();
    stop();
    rmSync(folder, { recursive: true, force: true });
  }
}

const sorted = (times) => [...times].sort((a, b) => a - b);
const median = (times) => sorted(times)[Math.floor(times.length / 2)];
const at = (times, share) => sorted(times)[Math.min(times.length - 1, Math.floor(times.length * share))];
const figures = (times) =>
  `median ${median(times).toFixed(1)} ms, 90th percentile ${at(times, 0.9).toFixed(1)}, ` +
  `from ${Math.min(...times).toFixed(1)} to ${Math.max(...times).toFixed(1)} (${times.length} presses)`;

const { server, url, site } = await serve();
writeFileSync(join(site, "bare.html"), barePage);
let failed = false;
try {
  const desktop = await onDesktop();
  console.log(`desktop game: ${figures(desktop)}`);
  const results = [];
  for (const name of engines) {
    const times = await inEngine(name, url, `${url}bare.html`);
    console.log(`${name}: the game ${figures(times.game)}`);
    console.log(`${" ".repeat(name.length)}  bare page ${figures(times.bare)}`);
    results.push([name, times]);
  }
  for (const [name, { game, bare }] of results) {
    const pass = median(game) <= median(bare) + budgetMs;
    if (!pass) failed = true;
    console.log(`${pass ? "PASS" : "FAIL"}  key to screen in ${name} at most its bare page's median + ` +
      `${budgetMs} ms: ${median(game).toFixed(1)} against ${median(bare).toFixed(1)}`);
  }
} finally {
  server.close();
}
process.exitCode = failed ? 1 : 0;
