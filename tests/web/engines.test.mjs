// The game in the three browser engines players meet: Chromium, Firefox ESR
// and WebKitGTK (engines.mjs). In each: the first frame pixel for pixel, the
// keys and the score, a WebGL context lost and given back, the pace on the
// engine's own animation frames, the captures as downloads, and the fit on a
// 1366x650 page. The frames are read
// in the page, as the game drew them (engines.mjs says how).
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { PNG } from "pngjs";
import { assertFits, assertIsAWholeGif, assertPlaysFor, framesDue, framesRan, layout } from "./checks.mjs";
import { engineNames, framesPaced, framesPass, openGame, startEngine } from "./engines.mjs";
import {
  followRecording, loadGlyphs, look, pictureOf, readPicture, readsFromVideoFrames, root, same, serve,
} from "./harness.mjs";

let server, url;
before(async () => {
  ({ server, url } = await serve());
  await loadGlyphs();
});
after(() => server?.close());

const golden = () => readPicture(join(root, "tests/window/golden/first_frame.png"));

// The desktop's icon: the game's window's, the installed one.
const desktopIcon = () => readPicture(join(root, "build/dev/icons/quindle-256.png"));

// The pixels of an icon drawn at `size` (RGBA rows) that are not the colour
// of their cell of the icon's 16x16 grid in `expected`, fully opaque.
function differingIconPixels(rgba, size, expected) {
  let differing = 0;
  for (let y = 0; y < size; y++)
    for (let x = 0; x < size; x++) {
      const want = expected.at(Math.floor((x * 16) / size) * expected.width / 16,
                               Math.floor((y * 16) / size) * expected.height / 16);
      const i = (y * size + x) * 4;
      if (!same(rgba.slice(i, i + 3), want) || rgba[i + 3] !== 255) differing++;
    }
  return differing;
}

// In the page: the icons it names for the tab, drawn by the engine at the
// sizes asked for, and for a home screen, at its own size.
async function pageIcons(sizes) {
  const draw = async (link, size) => {
    const image = new Image();
    image.src = link.href;
    await image.decode();
    const canvas = document.createElement("canvas");
    canvas.width = canvas.height = size;
    const context = canvas.getContext("2d");
    context.drawImage(image, 0, 0, size, size);
    return Array.from(context.getImageData(0, 0, size, size).data);
  };
  const tab = document.querySelector('link[rel="icon"]');
  const home = document.querySelector('link[rel="apple-touch-icon"]');
  const icons = { tab: { href: tab.getAttribute("href"), type: tab.type, drawn: {} },
                  home: { href: home.getAttribute("href"), drawn: {} } };
  for (const size of sizes) icons.tab.drawn[size] = await draw(tab, size);
  icons.home.drawn[192] = await draw(home, 192);
  return icons;
}

const readsFromVideoFramesIn = { chromium: true, firefox: true, webkit: false };

function differingPixels(picture, expected) {
  let differing = 0;
  for (let y = 0; y < 720; y++)
    for (let x = 0; x < 1280; x++) if (!same(picture.at(x, y), expected.at(x, y))) differing++;
  return differing;
}

for (const name of engineNames) {
  describe(`Quindle in ${name}`, () => {
    let engine;
    before(async () => {
      engine = await startEngine(name);
    });
    after(async () => engine?.close());

    test("the first frame is the desktop's, pixel for pixel", async () => {
      const page = await openGame(engine, url);
      const differing = differingPixels(await page.frame(), golden());
      assert.equal(differing, 0, `${differing} pixels differ from the desktop's first frame`);
      await page.close();
    });

    test("S and A move the square by steps of 3 for the frames they are held; on the block the score counts each frame", async () => {
      const page = await openGame(engine, url);
      // Down 70 frames, then left 20: onto the block (x 500 to 600, y 500 to 650).
      const held = {};
      for (const [key, frames] of [["s", 70], ["a", 20]]) {
        const beforeDown = await framesPaced(page);
        await page.keyDown(key);
        const down = await framesPaced(page);
        await framesPass(page, frames);
        const up = await framesPaced(page);
        await page.keyUp(key);
        held[key] = { least: up - down, most: (await framesPaced(page)) - beforeDown };
      }
      await framesPass(page, 5);
      const first = await page.frame();
      const seen = look(first);
      for (const [axis, key, start, sign] of [["y", "s", 300, 1], ["x", "a", 650, -1]]) {
        const steps = (sign * (seen[axis] - start)) / 3;
        assert.ok(Number.isInteger(steps), `${axis} ${seen[axis]} is not ${start} plus steps of 3`);
        assert.ok(steps >= held[key].least && steps <= held[key].most,
          `${steps} steps while ${key} was held for ${held[key].least} to ${held[key].most} frames`);
      }
      // The square is drawn where the numbers say, under the block: only a
      // part right of the block's edge (x 600) shows.
      const shows = seen.x + 50 > 600;
      assert.deepEqual([seen.square.maxX, seen.square.minY], shows ? [seen.x + 49, seen.y] : [-1, Infinity]);
      // On the block, at rest: a point every frame.
      assert.ok(seen.score > 0, `at ${seen.x}, ${seen.y} with score ${seen.score}`);
      await framesPass(page, 30);
      const second = await page.frame();
      assert.equal(look(second).score - seen.score, second.frames - first.frames);
      await page.close();
    });

    test("a WebGL context lost and given back: the game waits, then goes on where it was", async () => {
      const page = await openGame(engine, url);
      // Onto the block, where the score counts each frame: down 70 frames, left 20.
      for (const [key, frames] of [["s", 70], ["a", 20]]) {
        await page.keyDown(key);
        await framesPass(page, frames);
        await page.keyUp(key);
      }
      await framesPass(page, 5);
      const before = await page.frame();
      const was = look(before);
      assert.ok(was.score > 0, `at ${was.x}, ${was.y} with score ${was.score}`);

      await page.evaluate(() => {
        window.loseContext = document.getElementById("canvas").getContext("webgl").getExtension("WEBGL_lose_context");
        window.loseContext.loseContext();
      });
      const messageShown = () => page.evaluate(() => !document.getElementById("cannot-run").hidden);
      const end = Date.now() + 10000;
      while (!(await messageShown())) {
        if (Date.now() > end) throw new Error("the page did not say that the context was lost");
        await new Promise((done) => setTimeout(done, 20));
      }
      const stoppedAt = await framesPaced(page);
      await new Promise((done) => setTimeout(done, 500));
      assert.equal(await framesPaced(page), stoppedAt, "frames ran while the context was lost");

      await page.evaluate(() => window.loseContext.restoreContext());
      await framesPass(page, 10);
      assert.equal(await messageShown(), false, "the page still says that the context was lost");
      const after = await page.frame();
      const is = look(after);
      assert.deepEqual([is.x, is.y], [was.x, was.y], "the square is not where it was");
      // Kept, and counting on: a point for each frame run since, none while the context was lost.
      assert.equal(is.score - was.score, after.frames - before.frames);
      // Drawn as before: the background, the block and the square (the numbers above were read in the font).
      for (const [what, x, y] of [["background", 5, 5], ["block", 505, 645], ["square's place", is.x + 49, is.y + 25]])
        assert.deepEqual(after.at(x, y), before.at(x, y), `the ${what} is not drawn as before`);

      // The keys steer it again.
      await page.keyDown("d");
      await framesPass(page, 10);
      await page.keyUp("d");
      await framesPass(page, 2);
      assert.ok(look(await page.frame()).x > is.x, "D did not move the square after the context came back");
      await page.close();
    });

    test("each frame runs when it is due on the engine's own animation frames", async () => {
      const page = await openGame(engine, `${url}?frames=`);
      await framesPass(page, 120);
      const given = await page.evaluate(() => window.givenFrames);
      const ran = framesRan(given);
      assert.deepEqual(ran, framesDue(given, ran).slice(0, ran.length),
        `frames run at each of ${given.length} animation frames`);
      await page.close();
    });

    test("F9 saves the frame as a PNG download and Record a GIF that plays for as long", async () => {
      const page = await openGame(engine, url);
      await page.keyDown("F9");
      await framesPass(page, 2);
      await page.keyUp("F9");
      const picture = await engine.nextDownload();
      assert.match(picture.name, /^screenshot\d{3}\.png$/);
      const png = PNG.sync.read(picture.bytes);
      assert.deepEqual([png.width, png.height], [1280, 720]);
      const differing = differingPixels(pictureOf(png), golden());
      assert.equal(differing, 0, `${differing} pixels of the picture differ from the first frame`);
      // Read from a video frame of the canvas where the engine converts one to
      // RGBA; WebKitGTK converts none, and its frames are upside down.
      assert.equal(await readsFromVideoFrames(page), readsFromVideoFramesIn[name], "the way the picture was read");

      const lasted = await followRecording(page);
      await page.click("record");
      await framesPass(page, 90);
      await page.click("record");
      const recording = await engine.nextDownload();
      assert.match(recording.name, /^screenrec\d{3}\.gif$/);
      assertIsAWholeGif(recording.bytes);
      assertPlaysFor(recording.bytes, await lasted());
      await page.close();
    });

    test("the tab's icon is the desktop's, asked for by the engine, and so is the home screen's", async (t) => {
      // A server of its own, a site the engine has not seen: no icon of it kept
      // from the pages opened before.
      const own = await serve();
      t.after(() => own.server.close());
      const page = await openGame(engine, own.url);
      // The engine asks for the tab's icon by itself, as it opens the page.
      const end = Date.now() + 15000;
      while (!own.requested.includes("/quindle.svg") && Date.now() < end)
        await new Promise((done) => setTimeout(done, 100));
      assert.ok(own.requested.includes("/quindle.svg"), `${name} did not ask for the tab's icon`);
      const sizes = [16, 32, 192];
      const icons = await page.evaluate(pageIcons, sizes);
      assert.equal(icons.tab.href, "quindle.svg");
      assert.equal(icons.tab.type, "image/svg+xml");
      assert.equal(icons.home.href, "quindle-192.png");
      const expected = desktopIcon();
      for (const [which, icon] of Object.entries(icons))
        for (const [size, drawn] of Object.entries(icon.drawn)) {
          const differing = differingIconPixels(drawn, Number(size), expected);
          assert.equal(differing, 0, `${differing} pixels of the ${which} icon at ${size} px differ from the desktop's icon`);
        }
      await page.close();
    });

    test("on a 1366x650 page the field fits", async () => {
      const viewport = { width: 1366, height: 650 };
      const page = await openGame(engine, url, viewport);
      assertFits(await layout(page), { viewport, touch: false });
      await page.close();
    });
  });
}
