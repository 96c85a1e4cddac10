// The capture keys and the page's capture buttons in a real browser: each
// capture reaches the player as a download, named as on the desktop.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { PNG } from "pngjs";
import { assertIsAWholeGif, assertPlaysFor } from "./checks.mjs";
import {
  capture, captureReadings, colours, errorsIn, followRecording, framesPass, openGame, readsFromVideoFrames,
  recordFor, same, servedGame,
} from "./harness.mjs";

const served = servedGame();

// The game looks at the keys once a frame: a key let go and pressed again
// within one frame is, to it, a key held. So a tap is held for two of the
// game's frames and let go for two more, however late the frames come.
async function tap(page, key, modifier) {
  if (modifier) await page.keyboard.down(modifier);
  await page.keyboard.down(key);
  await framesPass(page, 2);
  await page.keyboard.up(key);
  if (modifier) await page.keyboard.up(modifier);
  await framesPass(page, 2);
}

// Runs `action` and returns the download it causes: its name and its bytes.
// Without one, the failure shows what the game logged and what the page said.
async function downloadOf(game, action) {
  const { page } = game;
  let download;
  try {
    [download] = await Promise.all([page.waitForEvent("download", { timeout: 60000 }), action()]);
  } catch (error) {
    const record = await page.textContent("#record").catch(() => "unknown");
    const log = game.messages.map((m) => `  ${m.type}: ${m.text}`).join("\n");
    error.message += `\nthe record button said "${record}"; the page logged:\n${log}`;
    throw error;
  }
  assert.equal(await download.failure(), null);
  return { name: download.suggestedFilename(), bytes: await readFile(await download.path()) };
}

function assertIsTheCanvas(pngBytes, canvasPicture) {
  const png = PNG.sync.read(pngBytes);
  assert.equal(png.width, 1280);
  assert.equal(png.height, 720);
  let differing = 0;
  for (let i = 0; i < png.data.length; i += 4) {
    const x = (i / 4) % 1280, y = Math.floor(i / 4 / 1280);
    if (!same([png.data[i], png.data[i + 1], png.data[i + 2]], canvasPicture.at(x, y))) differing++;
  }
  assert.equal(differing, 0, `${differing} pixels of the picture differ from the canvas`);
}

// What the game warned of in its log since its `from`th message.
function warningsSince(game, from) {
  return game.messages.slice(from).map((m) => m.text).filter((text) => text.startsWith("WARNING: "));
}

const focused = (page) => page.evaluate(() => document.activeElement?.id);

// In the page: the pictures of a GIF as a viewer shows them (the browser's own
// decoder), each as where the square's blue is: its bounds and its pixels. The
// game's few colours are recorded exactly, so only the blue itself counts.
async function squaresInGif({ bytes, blue: [r, g, b] }) {
  const decoder = new ImageDecoder({ data: new Uint8Array(bytes), type: "image/gif" });
  await decoder.tracks.ready;
  const count = decoder.tracks.selectedTrack.frameCount;
  const canvas = new OffscreenCanvas(1280, 720);
  const context = canvas.getContext("2d", { willReadFrequently: true });
  const squares = [];
  for (let i = 0; i < count; i++) {
    const { image } = await decoder.decode({ frameIndex: i });
    context.drawImage(image, 0, 0);
    image.close();
    const rgba = context.getImageData(0, 0, 1280, 720).data;
    const square = { minX: Infinity, minY: Infinity, maxX: -1, maxY: -1, pixels: 0 };
    for (let p = 0; p < rgba.length; p += 4) {
      if (rgba[p] !== r || rgba[p + 1] !== g || rgba[p + 2] !== b) continue;
      const x = (p / 4) % 1280, y = Math.floor(p / 4 / 1280);
      square.minX = Math.min(square.minX, x);
      square.maxX = Math.max(square.maxX, x);
      square.minY = Math.min(square.minY, y);
      square.maxY = Math.max(square.maxY, y);
      square.pixels++;
    }
    squares.push(square);
  }
  decoder.close();
  return squares;
}

describe("captures in the browser", () => {
  // F9 is the browser's pair of capture keys: browsers keep F12, the
  // desktop's, for their developer tools.
  for (const { way, query, fromVideoFrames } of captureReadings)
  test(`F9 downloads the picture on the canvas; Ctrl+F9 twice downloads a recording (${way})`, async () => {
    const game = await openGame(served.browser, served.url + query);
    const { page } = game;
    const started = game.messages.length;
    const shown = await capture(game.canvas);

    const picture = await downloadOf(game, () => tap(page, "F9"));
    assert.equal(picture.name, "screenshot000.png");
    assertIsTheCanvas(picture.bytes, shown);

    await tap(page, "F9", "Control");
    await page.waitForTimeout(500);
    assert.equal(await page.textContent("#record"), "Stop", "the button follows a recording started by key");
    const recording = await downloadOf(game, () => tap(page, "F9", "Control"));
    assert.equal(recording.name, "screenrec000.gif");
    assertIsAWholeGif(recording.bytes);
    assert.equal(await page.textContent("#record"), "Record");

    const second = await downloadOf(game, () => tap(page, "F9"));
    assert.equal(second.name, "screenshot001.png");
    assert.equal(await readsFromVideoFrames(page), fromVideoFrames);
    assert.deepEqual(errorsIn(game.messages), []);
    assert.deepEqual(warningsSince(game, started), []);
    await page.close();
  });

  // Where F12 reaches the page (the developer tools turned off, or opened
  // another way), opening the tools must not save a picture as well.
  test("F12 and Ctrl+F12 are left to the browser: no picture, no recording", async () => {
    const game = await openGame(served.browser, served.url);
    const { page } = game;
    let downloads = 0;
    page.on("download", () => downloads++);
    await tap(page, "F12");
    await tap(page, "F12", "Control");
    await framesPass(page, 30);
    assert.equal(await page.textContent("#record"), "Record", "no recording started");
    assert.equal(downloads, 0);
    const picture = await downloadOf(game, () => tap(page, "F9"));
    assert.equal(picture.name, "screenshot000.png", "the first capture of the page");
    await page.close();
  });

  test("the page's buttons make the same captures and give the keys back to the game", async () => {
    const game = await openGame(served.browser, served.url);
    const { page } = game;
    const shown = await capture(game.canvas);

    const picture = await downloadOf(game, () => page.click("#save-picture"));
    assert.equal(picture.name, "screenshot000.png");
    assertIsTheCanvas(picture.bytes, shown);
    assert.equal(await focused(page), "canvas");

    assert.equal(await page.textContent("#record"), "Record");
    const buttonsAt = () => page.evaluate(() => ["save-picture", "record"].map((id) => {
      const box = document.getElementById(id).getBoundingClientRect();
      return [box.x, box.y, box.width, box.height];
    }));
    const recordLabelled = await buttonsAt();
    await page.click("#record");
    await page.waitForFunction(() => document.getElementById("record").textContent === "Stop");
    assert.equal(await focused(page), "canvas");
    assert.deepEqual(await buttonsAt(), recordLabelled, "the buttons keep their places and sizes");
    await page.waitForTimeout(500);
    const recording = await downloadOf(game, () => page.click("#record"));
    assert.equal(recording.name, "screenrec000.gif");
    assertIsAWholeGif(recording.bytes);
    assert.equal(await page.textContent("#record"), "Record");
    assert.equal(await focused(page), "canvas");

    assert.deepEqual(errorsIn(game.messages), []);
    await page.close();
  });

  // With D held the square moves 3 a frame, so each picture, taken 5 frames
  // after the last, shows it whole and exactly 15 further on: no picture is
  // lost, out of order, or made of two frames.
  for (const { way, query, fromVideoFrames } of captureReadings)
  test(`each picture of a recording is a whole frame, 5 frames after the last (${way})`, async () => {
    const game = await openGame(served.browser, served.url + query);
    const { page } = game;
    // Started and stopped as the Record button does, but with the keys' focus
    // left alone (a click on the button lets the held key go).
    const toggleRecording = () => page.evaluate(() => Module._RequestGifRecordingToggle());
    await page.keyboard.down("d");
    await framesPass(page, 2);
    await toggleRecording();
    await framesPass(page, 100);
    const recording = await downloadOf(game, toggleRecording);
    await page.keyboard.up("d");
    assertIsAWholeGif(recording.bytes);
    const squares = await page.evaluate(squaresInGif, { bytes: [...recording.bytes], blue: colours.square });
    assert.ok(squares.length >= 19, `${squares.length} pictures in 100 frames`);
    for (const [i, square] of squares.entries()) {
      assert.deepEqual([square.maxX - square.minX, square.maxY - square.minY, square.pixels, square.minY],
        [49, 49, 2500, 300], `picture ${i}: the square is not drawn whole, once, at y 300`);
      if (i > 0) assert.equal(square.minX - squares[i - 1].minX, 15, `picture ${i} against the one before`);
    }
    assert.equal(await readsFromVideoFrames(page), fromVideoFrames);
    assert.deepEqual(errorsIn(game.messages), []);
    await page.close();
  });

  test("a recording plays back at the speed the game ran", async () => {
    const game = await openGame(served.browser, served.url);
    const { page } = game;
    const lasted = await followRecording(page);
    // Started and stopped from the page itself, 4 s apart by its own clock.
    const [recording] = await Promise.all([downloadOf(game, async () => {}), recordFor(page, 4)]);
    assertIsAWholeGif(recording.bytes);
    assertPlaysFor(recording.bytes, await lasted());
    assert.deepEqual(errorsIn(game.messages), []);
    await page.close();
  });

  test("leaving the page while a recording runs asks first; dismissed, the recording goes on", async () => {
    const game = await openGame(served.browser, served.url);
    const { page } = game;
    const asked = [];
    page.on("dialog", async (dialog) => {
      asked.push(dialog.type());
      await dialog.dismiss();
    });
    const lasted = await followRecording(page);
    await page.click("#record");
    await page.waitForFunction(() => document.getElementById("record").textContent === "Stop");
    // Headless Chromium asks on leaving for another page, not on closing the tab.
    await assert.rejects(page.goto("about:blank"), /ERR_ABORTED/, "the page was left");
    assert.deepEqual(asked, ["beforeunload"]);
    await page.waitForTimeout(1000);
    assert.equal(await page.textContent("#record"), "Stop");
    const recording = await downloadOf(game, () => page.click("#record"));
    assertIsAWholeGif(recording.bytes);
    // Whole from its start to the Stop: it went on while the page asked.
    assertPlaysFor(recording.bytes, await lasted());

    // Not recording: the page is left without asking.
    await page.goto("about:blank");
    assert.deepEqual(asked, ["beforeunload"]);
    await page.close();
  });
});
