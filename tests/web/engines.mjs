// The three browser engines players meet, driven the same way: Debian's
// Chromium through Playwright, Firefox ESR through puppeteer-core over
// WebDriver BiDi, and WebKitGTK's MiniBrowser through its WebDriver
// (WebKitWebDriver) with selenium-webdriver. Firefox and WebKit run headful on
// an Xvfb of their own: headless Firefox has no WebGL on this machine.
//
// A page offers what the tests need of every engine: `evaluate(fn, arg)`,
// keys held and let go by name ("d", "F9", "Control"), clicks on an element
// by id (the pointer moved over the page first, as a player's), the next
// download saved in the engine's folder, and the picture of the frame the
// game has just drawn, read in the page.
import { spawn } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import puppeteer from "puppeteer-core";
import { Builder, By, Key } from "selenium-webdriver";
import { PNG } from "pngjs";
import { colours, launchBrowser, pictureOf, portalMark, startXvfb } from "./harness.mjs";
import { startKeys } from "./xkeys.mjs";

export const engineNames = ["chromium", "firefox", "webkit"];

const miniBrowser = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";

// The picture of a frame the game drew, as a PNG data URL, with the frames
// drawn by then, read as the game hands control back after drawing it: it
// asks for its next animation frame then, and until the browser shows the
// frame the canvas still holds it (once shown, it holds nothing). So the
// picture is taken at a request made in the task of the animation frame it
// asked for before, after frames were drawn there: at an animation frame with
// no frame due it asks having drawn none, and after its rest once loaded it
// asks in a later task.
const readFrame = () => new Promise((done) => {
  const ask = window.requestAnimationFrame;
  let drawn = Module._FramesPaced(), atItsFrame = false;
  window.requestAnimationFrame = (callback) => {
    const frames = Module._FramesPaced();
    if (atItsFrame && frames > drawn) {
      window.requestAnimationFrame = ask;
      done({ url: document.getElementById("canvas").toDataURL("image/png"), frames });
      return ask.call(window, callback);
    }
    drawn = frames;
    return ask.call(window, (time) => {
      atItsFrame = true;
      setTimeout(() => (atItsFrame = false));
      callback(time);
    });
  };
});

// The names of the captures the game makes, once they are whole.
const captureName = /^(screenshot|screenrec)\d{3}\.(png|gif)$/;

// A download is whole once the browser has no part file for it any more and
// its size holds between two looks. Once read it is taken out of the folder,
// so that the next page's captures, numbered from 000 again, are saved under
// their own names too.
function downloadsIn(folder) {
  let growing = {};
  return async function nextDownload(timeoutMs = 60000) {
    const end = Date.now() + timeoutMs;
    for (;;) {
      const files = readdirSync(folder);
      const name = files.find((file) => captureName.test(file));
      const parts = name && files.some((file) => file !== name && file.startsWith(name));
      const size = name && !parts ? statSync(join(folder, name)).size : 0;
      if (size > 0 && growing[name] === size) {
        growing = {};
        const bytes = readFileSync(join(folder, name));
        rmSync(join(folder, name));
        return { name, bytes };
      }
      if (name) growing[name] = size;
      if (Date.now() > end) throw new Error(`no download in ${folder} within ${timeoutMs / 1000} s`);
      await new Promise((done) => setTimeout(done, 50));
    }
  };
}

function freePort() {
  return new Promise((done) => {
    const server = createServer().listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

async function portOpen(port, timeoutMs) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    try {
      const response = await fetch(`http://127.0.0.1:${port}/status`);
      if (response.ok) return;
    } catch {}
    await new Promise((done) => setTimeout(done, 100));
  }
  throw new Error(`WebKitWebDriver did not answer on port ${port}`);
}

// A page of Playwright's or Puppeteer's, which drive a page alike.
function pageOf(page) {
  return {
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    keyDown: (key) => page.keyboard.down(key),
    keyUp: (key) => page.keyboard.up(key),
    // As a player's pointer comes to it, which shows the buttons lying over a
    // field that fills the window.
    async click(id) {
      await page.mouse.move(10, 10);
      await page.mouse.move(20, 20);
      await page.click(`#${id}`);
    },
    close: () => page.close(),
  };
}

// Chromium, headless as the other browser tests have it, or headful on the
// Xvfb for real keys.
async function startChromium(folder, display) {
  const browser = await launchBrowser(display);
  return {
    async open(url, viewport) {
      const page = await browser.newPage({ viewport, deviceScaleFactor: 1, acceptDownloads: true });
      page.on("download", (download) => download.saveAs(join(folder, download.suggestedFilename())));
      await page.goto(url);
      return pageOf(page);
    },
    close: () => browser.close(),
  };
}

// Firefox ESR on the Xvfb, downloads saved to `folder` without asking. For
// real keys its downloads panel opens on a download, as it does for players.
async function startFirefox(folder, display, realKeys) {
  const browser = await puppeteer.launch({
    browser: "firefox",
    executablePath: "/usr/bin/firefox-esr",
    headless: false,
    env: { ...process.env, DISPLAY: display },
    extraPrefsFirefox: {
      "browser.download.dir": folder,
      "browser.download.folderList": 2,
      "browser.download.useDownloadDir": true,
      "browser.download.always_ask_before_handling_new_types": false,
      ...(realKeys ? {} : { "browser.download.alwaysOpenPanel": false }),
    },
  });
  return {
    async open(url, viewport) {
      const page = await browser.newPage();
      // WebDriver BiDi's own command for the size, which every Firefox ESR
      // with BiDi has: puppeteer's setViewport also sends
      // emulation.setScreenOrientationOverride, which Firefox ESR 140 lacks.
      await page.mainFrame().browsingContext.setViewport({
        viewport: viewport ? { width: viewport.width, height: viewport.height } : null,
        devicePixelRatio: null,
      });
      await page.goto(url);
      return pageOf(page);
    },
    close: () => browser.close(),
  };
}

const seleniumKeys = { F9: Key.F9, Control: Key.CONTROL };

// WebKitGTK's MiniBrowser on the Xvfb. It saves downloads in its home folder,
// which is `folder` here. One window: each page opened replaces the last.
async function startWebKit(folder, display) {
  const port = await freePort();
  const driverProcess = spawn("WebKitWebDriver", [`--port=${port}`], {
    env: { ...process.env, DISPLAY: display, HOME: folder },
    stdio: "ignore",
  });
  await portOpen(port, 20000);
  const driver = await new Builder()
    .usingServer(`http://127.0.0.1:${port}`)
    .withCapabilities({
      browserName: "MiniBrowser",
      "webkitgtk:browserOptions": { binary: miniBrowser, args: ["--automation"] },
    })
    .build();
  const run = (fn, arg) =>
    driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       Promise.resolve((${fn})(arguments[0])).then(done, (error) => done({ thrown: String(error) }));`,
      arg ?? null);
  return {
    async open(url, viewport) {
      // The window is as large as the page must be, with the browser's own parts.
      const outer = await driver.manage().window().getRect();
      const inner = await driver.executeScript("return [innerWidth, innerHeight]");
      await driver.manage().window().setRect({
        width: viewport.width + (outer.width - inner[0]),
        height: viewport.height + (outer.height - inner[1]),
      });
      await driver.get(url);
      const key = (name) => seleniumKeys[name] ?? name;
      return {
        async evaluate(fn, arg) {
          const result = await run(fn, arg);
          if (result && typeof result === "object" && "thrown" in result) throw new Error(result.thrown);
          return result;
        },
        keyDown: (name) => driver.actions().keyDown(key(name)).perform(),
        keyUp: (name) => driver.actions().keyUp(key(name)).perform(),
        async click(id) {
          await driver.actions().move({ x: 10, y: 10 }).move({ x: 20, y: 20 }).perform();
          await (await driver.findElement(By.id(id))).click();
        },
        close: () => driver.get("about:blank"),
      };
    },
    async close() {
      await driver.quit().catch(() => {});
      driverProcess.kill();
    },
  };
}

const starters = { chromium: startChromium, firefox: startFirefox, webkit: startWebKit };

// The frames the game in `page` has drawn.
export const framesPaced = (page) => page.evaluate(() => Module._FramesPaced());

// What the page says in place of the field when the game cannot run, as
// "; the page says: ...", or nothing.
async function pageSays(page) {
  const message = await page.evaluate(() => {
    const shown = document.getElementById("cannot-run");
    return shown && !shown.hidden ? shown.innerText.replace(/\s+/g, " ") : "";
  });
  return message ? `; the page says: ${message}` : "";
}

// Returns once the game has drawn `count` more frames; fails when it has not
// within 30 s more than they take (it has stopped).
export async function framesPass(page, count) {
  const until = (await framesPaced(page)) + count;
  const allowed = 30000 + (count * 1000) / 60;
  const end = Date.now() + allowed;
  while ((await framesPaced(page)) < until) {
    if (Date.now() > end)
      throw new Error(`the game did not draw ${count} frames in ${Math.round(allowed / 1000)} s${await pageSays(page)}`);
    await new Promise((done) => setTimeout(done, 10));
  }
}

// Opens the game in `engine` and waits until it runs and its buttons work.
export async function openGame(engine, address, viewport = undefined) {
  const page = await engine.open(address, viewport);
  const end = Date.now() + 30000;
  while (!(await page.evaluate(() =>
    typeof Module !== "undefined" && !document.getElementById("record").disabled && Module._FramesPaced() > 2))) {
    if (Date.now() > end) throw new Error(`${engine.name}: the game did not start within 30 s${await pageSays(page)}`);
    await new Promise((done) => setTimeout(done, 50));
  }
  return page;
}

// Starts the engine `name` (with an Xvfb for those that need one) and returns
// `open(url, viewport)` for its pages, `nextDownload()` and `close()`. With
// `realKeys` every engine runs headful on an Xvfb of its own, and `keys` sends
// real key events there (xkeys.mjs).
export async function startEngine(name, { realKeys = false } = {}) {
  const folder = mkdtempSync(join(tmpdir(), `quindle-${name}-`));
  const xvfb = name === "chromium" && !realKeys ? null : await startXvfb();
  const engine = await starters[name](folder, xvfb?.display, realKeys);
  const nextDownload = downloadsIn(folder);
  const keys = realKeys ? startKeys(xvfb.display) : null;
  return {
    name,
    nextDownload,
    keys,
    async open(url, viewport = { width: 1400, height: 900 }) {
      const page = await engine.open(url, viewport);
      page.frame = async () => {
        const { url, frames } = await page.evaluate(readFrame);
        const picture = pictureOf(PNG.sync.read(Buffer.from(url.slice(url.indexOf(",") + 1), "base64")));
        return Object.assign(picture, { frames });
      };
      return page;
    },
    async close() {
      keys?.stop();
      await engine.close();
      xvfb?.stop();
      rmSync(folder, { recursive: true, force: true });
    },
  };
}

const pause = (ms) => new Promise((done) => setTimeout(done, ms));

// The screen boxes of the elements `ids` of a portal's page open in `page`,
// found from the page's mark at its top left corner (its CSS pixels are the
// screen's): the portal's frame is another site's, out of the test's reach.
export async function onScreen(engine, page, ids) {
  const end = Date.now() + 10000;
  let origin = null;
  while (!(origin = await engine.keys.box(portalMark)) && Date.now() < end) await pause(100);
  if (!origin) throw new Error("the portal's page is not on the screen");
  const rects = await page.evaluate((names) =>
    names.map((id) => {
      const { x, y, width, height } = document.getElementById(id).getBoundingClientRect();
      return { x, y, width, height };
    }), ids);
  return rects.map((r) => ({ ...r, x: origin.x + r.x, y: origin.y + r.y }));
}

// The box of the game's square on the screen within `frame`, once it is
// drawn there (or null after `timeoutMs`).
export async function squareOnScreen(engine, frame, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const box = await engine.keys.box(colours.square, frame);
    if (box || Date.now() > end) return box;
    await pause(100);
  }
}
