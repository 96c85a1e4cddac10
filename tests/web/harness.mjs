// What the browser tests stand on: a static server for the web build as web
// game portals get it (its zip, unzipped), Debian's
// Chromium driven by Playwright, pictures of the canvas, and the numbers read
// from them glyph by glyph against raylib's own default font.
import { spawn, execFileSync } from "node:child_process";
import { createServer } from "node:http";
import { mkdtemp, readFile } from "node:fs/promises";
import { readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { extname, join, normalize, resolve } from "node:path";
import assert from "node:assert/strict";
import { after, before } from "node:test";
import { chromium } from "playwright-core";
import { PNG } from "pngjs";

export const root = resolve(import.meta.dirname, "../..");
export const webBuild = resolve(process.env.QUINDLE_WEB_BUILD ?? join(root, "build/web"));
const glyphSheet = process.env.QUINDLE_GLYPH_SHEET ?? join(root, "build/dev/tests/glyph_sheet");

export const colours = {
  background: [245, 245, 245],
  square: [0, 121, 241],
  block: [255, 109, 194],
  text: [0, 0, 0],
};

const types = {
  ".html": "text/html", ".css": "text/css", ".js": "text/javascript", ".wasm": "application/wasm",
  ".svg": "image/svg+xml", ".png": "image/png",
};

// The zip the web build makes for web game portals, unzipped into a new folder.
async function unzipWebBuild() {
  const zips = readdirSync(webBuild).filter((name) => /^quindle-.*-web\.zip$/.test(name));
  if (zips.length !== 1) throw new Error(`expected one quindle-<version>-web.zip in ${webBuild}, found ${zips}`);
  const folder = await mkdtemp(join(tmpdir(), "quindle-web-"));
  execFileSync("cmake", ["-E", "tar", "xf", join(webBuild, zips[0])], { cwd: folder });
  return folder;
}

// The two ways the page reads a capture's pixels, each with the query that
// gives it: from a video frame of the canvas, in the capture worker, and as a
// browser without VideoFrame does (the server below stands in for one),
// with glReadPixels in the frame.
export const captureReadings = [
  { way: "read from a video frame of the canvas", query: "", fromVideoFrames: true },
  { way: "read with glReadPixels: no VideoFrame", query: "?videoframes=0", fromVideoFrames: false },
];

// Whether the page on `page` (any page with evaluate) has read its captures
// from video frames.
export const readsFromVideoFrames = (page) => page.evaluate(() => Module["capturesFromVideoFrames"] === true);

// Serves the unzipped web build on 127.0.0.1, on a free port, under the
// folder `under` (as a portal's file host does: nothing outside it); `site` is
// its folder, removed when the server closes; `requested` the paths asked for.
//
// `headers` go with every file (a host's Content-Security-Policy or
// Permissions-Policy); `headScripts` are scripts of testScripts the page loads
// first.
const testScripts = {
  "test-frames.js": (query) => animationFrames(Number(query.get("hz"))).content,
  "test-no-videoframes.js": () => "delete window.VideoFrame;",
};
export function addTestScript(name, content) {
  testScripts[name] = () => content;
}
export async function serve(under = "/", { headers = {}, headScripts = [] } = {}) {
  const site = await unzipWebBuild();
  const requested = [];
  const server = createServer(async (request, response) => {
    const address = new URL(request.url, "http://127.0.0.1");
    const path = address.pathname;
    requested.push(path);
    const inside = path.startsWith(under) ? path.slice(under.length - 1) : null;
    const file = inside === null ? "" : normalize(join(site, inside === "/" ? "index.html" : inside));
    if (!file.startsWith(site)) {
      response.writeHead(403).end();
      return;
    }
    // The scripts the page gets for a test, from the game's folder, as the
    // page's own policy allows no script written into the page.
    const testScript = inside && testScripts[inside.slice(1)];
    if (testScript) {
      response.writeHead(200, { "Content-Type": "text/javascript" });
      response.end(testScript(address.searchParams));
      return;
    }
    try {
      let body = await readFile(file);
      if (file.endsWith("index.html")) {
        const head = [];
        // ?frames=[hz]: the page with the stand-in for its animation frames, for
        // drivers that cannot run a script in a page before it loads.
        const frames = address.searchParams.get("frames");
        if (frames !== null) head.push(`test-frames.js?hz=${Number(frames)}`);
        // ?videoframes=0: the page as a browser without VideoFrame shows it.
        if (address.searchParams.get("videoframes") === "0") head.push("test-no-videoframes.js");
        head.push(...headScripts);
        const tags = head.map((src) => `<script src="${src}"></script>`).join("");
        body = body.toString().replace("<head>", `<head>${tags}`);
      }
      response.writeHead(200, { "Content-Type": types[extname(file)] ?? "application/octet-stream", ...headers });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  server.on("close", () => rmSync(site, { recursive: true, force: true }));
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  return { server, url: `http://127.0.0.1:${server.address().port}${under}`, site, requested };
}

// A portal's page on another site (localhost), taller than the window: a
// search box above the game's frame, of `width` x `height` CSS pixels, with
// `gameUrl` in it, and a magenta mark at its top left corner to find it by on
// the screen. `portal.url(width, height, frame)` is its address, where
// `frame` may give the frame's `allow` and `sandbox` attributes and its `src`
// in place of the game's; `portal.middle(frame)` a page of the portal's that
// holds the game in a frame of the same attributes, filling it; `requested`
// the paths asked of it. The page keeps the last report of the game's test
// probe (probeScript) as `window.probe`.
export const portalMark = [255, 0, 255];
export const portalAllow = "fullscreen; gamepad";
export async function servePortal(gameUrl) {
  const requested = [];
  const iframe = (query, style) => {
    const allow = query.get("allow") ?? portalAllow;
    const sandbox = query.has("sandbox") ? ` sandbox="${query.get("sandbox")}"` : "";
    return `<iframe id="game" src="${query.get("src") ?? gameUrl}" allow="${allow}"${sandbox} style="${style}"></iframe>`;
  };
  const listen = `<script>addEventListener("message", (event) => {
  if (event.data && event.data.quindleProbe) window.probe = event.data.quindleProbe;
});</script>`;
  const page = (query) => `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>A web game portal</title>${listen}</head>
<body style="margin: 0; background: #fff; color: #000; font: 16px sans-serif">
<div style="position: absolute; left: 0; top: 0; width: 8px; height: 8px; background: rgb(${portalMark})"></div>
<header style="height: 100px; padding: 20px 40px"><input id="search" placeholder="Search games"></header>
${iframe(query, `display: block; margin: 0 40px; border: 0; width: ${Number(query.get("width"))}px; height: ${Number(query.get("height"))}px`)}
<p style="height: 3000px; padding: 20px 40px">More games below.</p>
</body></html>`;
  const middle = (query) => `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>A site that shows a portal's game</title></head>
<body style="margin: 0; overflow: hidden">${iframe(query, "display: block; border: 0; width: 100vw; height: 100vh")}</body></html>`;
  const pages = { "/portal.html": page, "/middle.html": middle };
  const server = createServer((request, response) => {
    const address = new URL(request.url, "http://localhost");
    requested.push(address.pathname);
    const write = pages[address.pathname];
    if (!write) return response.writeHead(404).end();
    response.writeHead(200, { "Content-Type": "text/html" });
    response.end(write(address.searchParams));
  });
  // On every address, so that localhost reaches it whichever of 127.0.0.1 and ::1 a browser takes.
  await new Promise((done) => server.listen(0, done));
  const port = server.address().port;
  const query = (frame) => Object.entries(frame).map(([name, value]) => `&${name}=${encodeURIComponent(value)}`).join("");
  return {
    server,
    requested,
    url: (width, height, frame = {}) => `http://localhost:${port}/portal.html?width=${width}&height=${height}${query(frame)}`,
    middle: (frame = {}) => `http://localhost:${port}/middle.html?${query(frame).slice(1)}`,
  };
}

// A script for the game's page (serve's headScripts: "test-probe.js"), first
// in it, that reports to the top page, every 20 ms, what a test of the page in
// another site's frame cannot read there: the frames the game has drawn, what
// the page says (its notices, and its message in place of the field), whether
// the Gamepad API is refused, the page's origin, its uncaught errors and the
// policy violations it met.
addTestScript("test-probe.js", `(() => {
  const report = { frames: -1, sent: 0, notices: [], cannotRun: "", errors: [], violations: [], origin: self.origin };
  // Those the page handles (its default prevented) are not uncaught; it handles them after this.
  const unless = (event, error) => setTimeout(() => event.defaultPrevented || report.errors.push(error));
  addEventListener("error", (event) => unless(event, String(event.message)));
  addEventListener("unhandledrejection", (event) => unless(event, "unhandled rejection: " + event.reason));
  document.addEventListener("securitypolicyviolation", (event) =>
    report.violations.push(event.effectiveDirective + " " + event.blockedURI));
  try {
    Navigator.prototype.getGamepads.call(navigator);
    report.gamepadsRefused = false;
  } catch (error) {
    report.gamepadsRefused = String(error);
  }
  const said = (id) => {
    const element = document.getElementById(id);
    return element && !element.hidden ? element.textContent.replace(/\\s+/g, " ").trim() : "";
  };
  setInterval(() => {
    try { report.frames = Module._FramesPaced(); } catch {}
    const notice = said("notice");
    if (notice && notice !== report.notices[report.notices.length - 1]) report.notices.push(notice);
    report.cannotRun = said("cannot-run");
    report.sent++;
    top.postMessage({ quindleProbe: report }, "*");
  }, 20);
})();`);

// For a test file: the web build served and Chromium started before its
// tests, both stopped after them; `served.url` and `served.browser` are theirs.
export function servedGame() {
  const served = {};
  before(async () => {
    ({ server: served.server, url: served.url } = await serve());
    served.browser = await launchBrowser();
  });
  after(async () => {
    await served.browser?.close();
    served.server?.close();
  });
  return served;
}

// Headless, or headful on the X server `display`.
export async function launchBrowser(display) {
  return chromium.launch({
    executablePath: "/usr/bin/chromium",
    headless: !display,
    ...(display ? { env: { ...process.env, DISPLAY: display } } : {}),
    args: [
      "--no-sandbox",
      "--enable-unsafe-swiftshader",
      // There is no GPU here: straight to SwiftShader, which Chromium would
      // otherwise fall back to after its GPU process failed to start, losing
      // the WebGL contexts of the pages already open.
      "--use-angle=swiftshader",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--disable-quic",
      "--no-first-run",
    ],
  });
}

// Opens the game's page and waits for its first frame; `messages` collects
// what the page logs. `initScript` runs in the page before the game loads.
export async function openGame(browser, url, initScript) {
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 }, deviceScaleFactor: 1 });
  if (initScript) await page.addInitScript(initScript);
  const messages = [];
  page.on("console", (message) => messages.push({ type: message.type(), text: message.text() }));
  page.on("pageerror", (error) => messages.push({ type: "pageerror", text: String(error) }));
  const started = Date.now();
  await page.goto(url);
  const canvas = page.locator("#canvas");
  for (;;) {
    const picture = await capture(canvas);
    if (same(picture.at(0, 0), colours.background) && same(picture.at(660, 310), colours.square))
      return { page, canvas, messages, firstFrameMs: Date.now() - started };
    if (Date.now() - started > 30000) throw new Error("the game drew no frame within 30 s");
    await page.waitForTimeout(20);
  }
}

// The errors in what a page logged: the library's own warnings are not.
export function errorsIn(messages) {
  return messages.filter((m) => (m.type === "error" || m.type === "pageerror") && !m.text.startsWith("WARNING: "));
}

// Opens the game's page in a browser window of its own with `settings`
// (Playwright's context settings: viewport, touch, scale) and waits until the
// game runs and draws. The canvas may be shown at any size here, so the game
// is seen through the frames it counts, not through the canvas.
export async function openScaledGame(browser, url, settings) {
  const context = await browser.newContext(settings);
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(
    // The buttons are enabled once the runtime is; its functions throw before then.
    () => !document.getElementById("save-picture").disabled && Module._FramesPaced() > 2,
    null,
    { timeout: 30000 },
  );
  return { context, page };
}

// Fingers on a page through the browser's own touch events (the DevTools
// protocol's, as a touch screen gives them), not clicks. `touch(...targets)`
// puts fingers on the named buttons (or at points), all at once, lifting any
// others; `touch()` lifts them all; `slide(target)` moves the first finger;
// `cancel()` has the browser cancel the touches.
export async function fingersOn(page) {
  const session = await page.context().newCDPSession(page);
  const centreOf = async (target) => {
    if (typeof target !== "string") return target;
    const box = await page.getByRole("button", { name: target, exact: true }).boundingBox();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  };
  const send = (type, touchPoints) => session.send("Input.dispatchTouchEvent", { type, touchPoints });
  return {
    async touch(...targets) {
      const points = [];
      for (const [id, target] of targets.entries()) points.push({ id, ...(await centreOf(target)) });
      await send(points.length ? "touchStart" : "touchEnd", points);
    },
    async slide(target) {
      await send("touchMove", [{ id: 0, ...(await centreOf(target)) }]);
    },
    async cancel() {
      await send("touchCancel", []);
    },
    // Two fingers spreading apart from `target`, as a pinch to zoom.
    async pinch(target) {
      const { x, y } = await centreOf(target);
      const apart = (d) => [{ id: 0, x: x - d, y }, { id: 1, x: x + d, y }];
      await send("touchStart", apart(10));
      for (let d = 18; d <= 90; d += 8) await send("touchMove", apart(d));
      await send("touchEnd", []);
    },
  };
}

export function same(a, b) {
  return a[0] === b[0] && a[1] === b[1] && a[2] === b[2];
}

export function pictureOf(png) {
  return {
    width: png.width,
    height: png.height,
    data: png.data,
    at(x, y) {
      const i = (y * png.width + x) * 4;
      return [png.data[i], png.data[i + 1], png.data[i + 2]];
    },
  };
}

export async function capture(canvas) {
  return pictureOf(PNG.sync.read(await canvas.screenshot()));
}

export function readPicture(path) {
  return pictureOf(PNG.sync.read(readFileSync(path)));
}

// The reference texts, rendered by raylib itself (build/dev/tests/glyph_sheet)
// on an Xvfb of its own.
const texts = ["0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "-"];
let glyphs;

// An Xvfb of its own on a free display: `display` is its name.
export async function startXvfb() {
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"], {
    stdio: ["ignore", "ignore", "ignore", "pipe"],
  });
  const display = await new Promise((done, fail) => {
    let text = "";
    xvfb.stdio[3].on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) done(":" + text.trim());
    });
    xvfb.on("exit", () => fail(new Error("Xvfb did not start")));
  });
  return { display, stop: () => xvfb.kill() };
}

export async function loadGlyphs() {
  if (glyphs) return glyphs;
  const { display, stop } = await startXvfb();
  try {
    const out = execFileSync(glyphSheet, texts, { env: { ...process.env, DISPLAY: display } });
    const lines = out.toString().split("\n");
    glyphs = {};
    for (const text of texts) {
      const width = Number(lines.shift());
      glyphs[text] = { width, rows: lines.splice(0, 40) };
    }
  } finally {
    stop();
  }
  return glyphs;
}

const isBlack = (pixel) => same(pixel, colours.text);

function matches(pic, glyph, x, y) {
  if (x + glyph.width > pic.width) return false;
  for (let row = 0; row < 40; row++)
    for (let col = 0; col < glyph.width; col++)
      if ((glyph.rows[row][col] === "#") !== isBlack(pic.at(x + col, y + row))) return false;
  return true;
}

function blackIn(pic, x, width, y) {
  for (let col = x; col < Math.min(x + width, pic.width); col++)
    for (let row = y; row < y + 40; row++) if (isBlack(pic.at(col, row))) return true;
  return false;
}

// The number drawn from (x, y), or null if it cannot be read.
export function readNumber(pic, x, y) {
  let number = "";
  for (;;) {
    let best = null;
    for (const text of texts) {
      const g = glyphs[text];
      if (matches(pic, g, x, y) && !blackIn(pic, x + g.width, 4, y) && (!best || g.width > glyphs[best].width))
        best = text;
    }
    if (!best) break;
    number += best;
    x += glyphs[best].width + 4;
  }
  return number && !blackIn(pic, x, 64, y) ? number : null;
}

// The box of the blue square drawn.
export function squareIn(pic) {
  let minX = Infinity, minY = Infinity, maxX = -1, maxY = -1;
  const [r, g, b] = colours.square;
  const data = pic.data;
  for (let y = 0; y < pic.height; y++)
    for (let x = 0, i = y * pic.width * 4; x < pic.width; x++, i += 4)
      if (data[i] === r && data[i + 1] === g && data[i + 2] === b) {
        if (x < minX) minX = x;
        if (x > maxX) maxX = x;
        if (y < minY) minY = y;
        if (y > maxY) maxY = y;
      }
  return { minX, minY, maxX, maxY };
}

// The numbers shown, and the corner of the blue square drawn.
export function look(pic) {
  const number = (y) => {
    const text = readNumber(pic, 710, y);
    return text === null ? null : Number(text);
  };
  return { score: number(50), x: number(150), y: number(250), square: squareIn(pic) };
}

// An init script that stands in for the browser's animation frames before the
// game loads: at `hz` a second when given (a display slower or faster than
// headless Chromium's 60 Hz, which its flags do not change), and held back
// while `window.hideTab(true)` says the tab is hidden, as a hidden tab's are.
// As a display's, every callback asked for before a refresh is called at it,
// with its time. `window.givenFrames` holds the time of each refresh the page
// was given, with the frames the game had drawn when it came and when it was
// asked for.
export function animationFrames(hz) {
  return {
    content: `(() => {
      const browserFrame = window.requestAnimationFrame.bind(window);
      const period = ${hz ? 1000 / hz : 0};
      let next = performance.now(), hidden = false, held = [], waiting = [], askedAt;
      window.givenFrames = [];
      const give = (time) => {
        const callbacks = waiting.splice(0);
        if (hidden) return held.push(...callbacks);
        window.givenFrames.push([time, Module._FramesPaced(), askedAt]);
        callbacks.forEach((callback) => callback(time));
      };
      const refresh = period
        ? () => {
            next = Math.max(next + period, performance.now());
            setTimeout(() => give(performance.now()), next - performance.now());
          }
        : () => browserFrame(give);
      const request = (callback) => {
        if (waiting.length === 0) askedAt = performance.now();
        if (waiting.push(callback) === 1) refresh();
      };
      window.requestAnimationFrame = (callback) => { request(callback); return 0; };
      window.hideTab = (hide) => {
        hidden = hide;
        if (!hide) held.splice(0).forEach(request);
      };
    })();`,
  };
}

// The frames the game has drawn so far and the page's clock, read together.
export function framesDrawn(page) {
  return page.evaluate(() => ({ frames: Module._FramesPaced(), time: performance.now() }));
}

// Returns once the game has drawn `count` more frames. It looks every 10 ms,
// not at animation frames, so that the game is the only one asking for those.
export async function framesPass(page, count) {
  const { frames } = await framesDrawn(page);
  await page.waitForFunction((until) => Module._FramesPaced() >= until, frames + count, { polling: 10 });
}

// The delays of a GIF's pictures, in centiseconds, walking its blocks.
export function gifDelays(bytes) {
  const delays = [];
  let i = 13;
  if (bytes[10] & 0x80) i += 3 << ((bytes[10] & 7) + 1);
  const skipSubBlocks = () => {
    while (bytes[i] !== 0) i += bytes[i] + 1;
    i++;
  };
  for (;;) {
    const block = bytes[i++];
    if (block === 0x3b) return delays;
    if (block === 0x21) {
      if (bytes[i] === 0xf9) delays.push(bytes[i + 3] | (bytes[i + 4] << 8));
      i++;
      skipSubBlocks();
    } else if (block === 0x2c) {
      const flags = bytes[i + 8];
      i += 9;
      if (flags & 0x80) i += 3 << ((flags & 7) + 1);
      i++; // the LZW code size
      skipSubBlocks();
    } else {
      throw new Error(`not a GIF block at ${i - 1}: ${block}`);
    }
  }
}

// Follows the game's next recording from the page: the times the game told
// the page that it started and stopped (at the frame each took effect) and the
// times it asked for animation frames, with the frames it had drawn by then.
// The returned function gives what the recording's delays must add up to, in
// seconds, from those times alone: its first picture is taken in the frame
// after the one that started it, before the game asks for the animation frame
// after that one, and its end is read as the game tells the page it stopped.
// What came after what is told by the order of the log, not by its times: an
// engine's clock may be coarse (WebKit's is), so that the game's next request
// can bear the time of the stop itself.
export async function followRecording(page) {
  await page.evaluate(() => {
    const log = (window.recordingLog = { told: [], asked: [] });
    const tell = Module.onGifRecording;
    Module.onGifRecording = (on) => {
      log.told.push([performance.now(), Module._FramesPaced(), log.asked.length]);
      tell(on);
    };
    const ask = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (callback) => {
      log.asked.push([performance.now(), Module._FramesPaced()]);
      return ask(callback);
    };
  });
  return async () => {
    // The game may not yet have asked for a frame since it told the stop (the
    // engines' pages have evaluate alone, so this looks again and again).
    const end = Date.now() + 30000;
    let told, asked;
    for (;;) {
      ({ told, asked } = await page.evaluate(() => window.recordingLog));
      if ((told.length >= 2 && asked.length > told[1][2]) || Date.now() > end) break;
      await new Promise((done) => setTimeout(done, 20));
    }
    assert.equal(told.length, 2, "the game told the page of a start and a stop");
    const [[startedAt, startFrames, startAsked], [stoppedAt, , stopAsked]] = told;
    const firstPictureBy = asked.slice(startAsked).find(([, frames]) => frames >= startFrames + 2);
    assert.ok(firstPictureBy, "the game asked for no animation frame two frames after the start");
    const endBy = asked[stopAsked];
    assert.ok(endBy, "the game asked for no animation frame after the stop");
    return { least: (stoppedAt - firstPictureBy[0]) / 1000, most: (endBy[0] - startedAt) / 1000 };
  };
}

// Records for `seconds` with the page's Record button, timed by the page's own
// clock; returns the seconds between the two clicks.
export function recordFor(page, seconds) {
  return page.evaluate(async (ms) => {
    const button = document.getElementById("record");
    const start = performance.now();
    button.click();
    await new Promise((done) => setTimeout(done, ms));
    const stop = performance.now();
    button.click();
    return (stop - start) / 1000;
  }, seconds * 1000);
}
