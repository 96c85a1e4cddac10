// When the game cannot run, the page says so in place of the field, in words a
// player understands, and the capture buttons are disabled: in Chromium with
// WebGL turned off, with the game's files failing to load or its WebGL context
// lost, and in headless Firefox, which has no WebGL on this machine.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import puppeteer from "puppeteer-core";
import { chromium } from "playwright-core";
import { readFile } from "node:fs/promises";
import { assertIsAWholeGif } from "./checks.mjs";
import { serve } from "./harness.mjs";

const said = {
  webgl: /WebGL, which this browser does not offer or has turned off.*Turn on hardware acceleration/s,
  load: /game files did not load.*Reload the page/s,
  lost: /graphics context was lost.*goes on by itself when the browser gives the context back.*reload the page/s,
};

// What the page shows once it has settled: the message, the field and the buttons.
const shown = () => {
  const box = document.getElementById("cannot-run");
  const visible = (element) => element.getBoundingClientRect().height > 0;
  return {
    text: visible(box) ? box.innerText : null,
    field: visible(document.getElementById("canvas")),
    buttonsOff: document.getElementById("save-picture").disabled && document.getElementById("record").disabled,
  };
};

function assertSays(page, reason) {
  assert.match(page.text ?? "(nothing said)", said[reason]);
  assert.match(page.text, /^Quindle cannot run here/);
  assert.equal(page.field, false, "the field is still shown");
  assert.equal(page.buttonsOff, true, "a capture button is enabled");
}

let server, url;
before(async () => {
  ({ server, url } = await serve());
});
after(() => server.close());

describe("a page that says when the game cannot run", () => {
  // Runs `look` in a page of Chromium launched with `args` (a desktop's page,
  // with the buttons under the field), closing it after.
  async function inChromium(args, look) {
    const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", headless: true, args });
    try {
      return await look(await browser.newPage({ viewport: { width: 1400, height: 900 } }));
    } finally {
      await browser.close();
    }
  }
  const settled = (page) => page.waitForFunction(() => !document.getElementById("cannot-run").hidden);

  test("Chromium: with WebGL it plays and says nothing", async () => {
    const seen = await inChromium(["--no-sandbox", "--enable-unsafe-swiftshader"], async (page) => {
      await page.goto(url);
      await page.waitForFunction(() => !document.getElementById("record").disabled && Module._FramesPaced() > 2);
      return page.evaluate(shown);
    });
    assert.deepEqual(seen, { text: null, field: true, buttonsOff: false });
  });

  test("Chromium with WebGL turned off", async () => {
    const seen = await inChromium(["--no-sandbox", "--disable-3d-apis"], async (page) => {
      await page.goto(url);
      await settled(page);
      return page.evaluate(shown);
    });
    assertSays(seen, "webgl");
  });

  // Counts the page's calls into WebGL: every method of the WebGL 1 context.
  const countWebGLCalls = () => {
    window.webglCalls = 0;
    const methods = WebGLRenderingContext.prototype;
    for (const name of Object.getOwnPropertyNames(methods)) {
      const method = Object.getOwnPropertyDescriptor(methods, name).value;
      if (typeof method !== "function" || name === "constructor") continue;
      methods[name] = function (...args) {
        window.webglCalls++;
        return method.apply(this, args);
      };
    }
  };

  test("Chromium when the game's WebGL context is lost while it records: the recording is kept, the game waits and goes on once it is given back", async () => {
    await inChromium(["--no-sandbox", "--enable-unsafe-swiftshader"], async (page) => {
      await page.addInitScript(countWebGLCalls);
      const logged = [];
      page.on("console", (message) => logged.push(message.text()));
      await page.goto(url);
      await page.waitForFunction(() => !document.getElementById("record").disabled && Module._FramesPaced() > 2);
      await page.click("#record");
      await page.waitForFunction(() => document.getElementById("record").textContent === "Stop");
      await page.waitForTimeout(500);
      const recording = page.waitForEvent("download", { timeout: 60000 });
      await page.evaluate(() => {
        window.loseContext = canvas.getContext("webgl").getExtension("WEBGL_lose_context");
        window.loseContext.loseContext();
      });
      await settled(page);
      assertSays(await page.evaluate(shown), "lost");
      const callsWhenSaid = await page.evaluate(() => window.webglCalls);
      const framesWhenSaid = await page.evaluate(() => Module._FramesPaced());
      const loggedWhenSaid = logged.length;
      const download = await recording;
      assert.equal(download.suggestedFilename(), "screenrec000.gif");
      assertIsAWholeGif(await readFile(await download.path()));

      // A second of animation frames and a resize, then the context given back.
      await page.waitForTimeout(1000);
      await page.setViewportSize({ width: 1000, height: 700 });
      assert.equal(await page.evaluate(() => window.webglCalls), callsWhenSaid,
        "WebGL calls while the context was lost");
      assert.equal(await page.evaluate(() => Module._FramesPaced()), framesWhenSaid, "frames ran while the context was lost");
      await page.evaluate(() => window.loseContext.restoreContext());
      await page.waitForFunction((frames) => Module._FramesPaced() > frames + 10, framesWhenSaid);
      assert.deepEqual(await page.evaluate(shown), { text: null, field: true, buttonsOff: false });
      assert.equal(await page.evaluate(() => document.getElementById("record").textContent), "Record");
      assert.equal(await page.evaluate(() => document.activeElement.id), "canvas", "the keys do not go to the game");
      assert.deepEqual(logged.slice(loggedWhenSaid).filter((text) => /WebGL|GL_|ERROR|WARNING/.test(text)), []);
    });
  });

  const failures = {
    "a network error": (route) => route.abort(),
    "not found": (route) => route.fulfill({ status: 404, body: "" }),
  };
  for (const file of ["quindle.js", "quindle.wasm"])
    for (const [failure, answer] of Object.entries(failures))
      test(`Chromium when ${file} does not load: ${failure}`, async () => {
        const seen = await inChromium(["--no-sandbox", "--enable-unsafe-swiftshader"], async (page) => {
          await page.route(`**/${file}`, answer);
          await page.goto(url);
          await settled(page);
          return page.evaluate(shown);
        });
        assertSays(seen, "load");
      });

  test("headless Firefox, which has no WebGL here", async () => {
    const browser = await puppeteer.launch({
      browser: "firefox", executablePath: "/usr/bin/firefox-esr", headless: true,
    });
    try {
      const page = await browser.newPage();
      await page.goto(url);
      await page.waitForFunction(() => !document.getElementById("cannot-run").hidden, { timeout: 30000 });
      assertSays(await page.evaluate(shown), "webgl");
    } finally {
      await browser.close();
    }
  });
});
