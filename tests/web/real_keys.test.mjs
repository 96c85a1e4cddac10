// The game in the three engines with the keys a player presses: real key
// events through XTest on each engine's own X server, which the browser sees
// before the page does (DevTools and WebDriver events skip that), with the
// keyboard layout switched by setxkbmap. In each engine: W, A, S and D by
// their place in four layouts, a tap of a few milliseconds moving the square
// exactly one step, the browser's capture keys giving their downloads, and the
// keys steering again after a download.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { PNG } from "pngjs";
import { assertIsAWholeGif } from "./checks.mjs";
import { engineNames, startEngine } from "./engines.mjs";
import { loadGlyphs, look, serve } from "./harness.mjs";

let server, url;
before(async () => {
  ({ server, url } = await serve());
  await loadGlyphs();
});
after(() => server?.close());

// Shorter than any frame: the press and the release come in together.
const tapMs = 3;

const framesPaced = (page) => page.evaluate(() => Module._FramesPaced());

async function framesPass(page, count) {
  const until = (await framesPaced(page)) + count;
  while ((await framesPaced(page)) < until) await new Promise((done) => setTimeout(done, 10));
}

// The corner of the square, as the game shows it.
async function corner(page) {
  const { x, y } = look(await page.frame());
  return { x, y };
}

// Taps the keys at `codes` one after another and returns how far the square
// went once it has gone `expected` (or 10 s have passed) and 10 more frames
// have run. Key events come to the game in the order they were made, so a tap
// that moves the square last shows that every tap before it has come.
async function tapsMove(engine, page, codes, expected) {
  const from = await corner(page);
  for (const code of codes) await engine.keys.tap(code, tapMs);
  const moved = (to) => ({ dx: to.x - from.x, dy: to.y - from.y });
  const end = Date.now() + 10000;
  let to = await corner(page);
  while ((moved(to).dx !== expected.dx || moved(to).dy !== expected.dy) && Date.now() < end)
    to = await corner(page);
  await framesPass(page, 10);
  return moved(await corner(page));
}

const layouts = [
  { name: "US", layout: "us", variant: "", otherLetters: ["q", "e"] },
  { name: "French (AZERTY)", layout: "fr", variant: "", otherLetters: ["w", "a"] },
  { name: "German (QWERTZ)", layout: "de", variant: "", otherLetters: ["z", "y"] },
  { name: "Dvorak", layout: "us", variant: "dvorak", otherLetters: ["w", "s", "d"] },
];

for (const name of engineNames) {
  describe(`real keys in ${name}`, () => {
    let engine, page, places;
    before(async () => {
      engine = await startEngine(name, { realKeys: true });
      engine.keys.layout("us");
      // The places of W, A, S and D: where a US layout has them.
      places = {};
      for (const letter of ["w", "a", "s", "d"]) places[letter] = await engine.keys.keycode(letter);
      page = await engine.open(url);
      const end = Date.now() + 30000;
      while (!(await page.evaluate(() =>
        typeof Module !== "undefined" && !document.getElementById("record").disabled && Module._FramesPaced() > 2))) {
        if (Date.now() > end) throw new Error(`${name}: the game did not start within 30 s`);
        await new Promise((done) => setTimeout(done, 50));
      }
      await engine.keys.focus();
      await page.evaluate(() => document.getElementById("canvas").focus());
    });
    after(async () => {
      await page?.close().catch(() => {});
      await engine?.close();
    });

    for (const { name: layoutName, layout, variant, otherLetters } of layouts) {
      test(`${layoutName}: a tap at the place of W, A, S or D moves the square one step, other letters nothing`, async () => {
        engine.keys.layout(layout, variant);
        for (const [letter, dx, dy] of [["w", 0, -3], ["a", -3, 0], ["s", 0, 3], ["d", 3, 0]]) {
          const moved = await tapsMove(engine, page, [places[letter]], { dx, dy });
          assert.deepEqual(moved, { dx, dy }, `the tap at ${letter.toUpperCase()}'s place`);
        }
        const others = [];
        for (const letter of otherLetters) others.push(await engine.keys.keycode(letter));
        const moved = await tapsMove(engine, page, [...others, places.d], { dx: 3, dy: 0 });
        assert.deepEqual(moved, { dx: 3, dy: 0 }, `the keys giving ${otherLetters.join(", ")}, then D`);
        engine.keys.layout("us");
      });
    }

    // Firefox's downloads panel takes the keyboard until Escape closes it (the
    // README's known limits say so); Chromium and WebKit leave it to the page.
    async function afterADownload() {
      if (name === "firefox") await engine.keys.tap(await engine.keys.keycode("Escape"), 50);
    }

    test("Ctrl+F9 with F9 tapped starts a recording, and again stops it: a GIF download", async () => {
      const f9 = await engine.keys.keycode("F9");
      const ctrl = await engine.keys.keycode("Control_L");
      const recordSays = () => page.evaluate(() => document.getElementById("record").textContent);
      for (const label of ["Stop", "Record"]) {
        await engine.keys.down(ctrl);
        await engine.keys.tap(f9, tapMs);
        await engine.keys.up(ctrl);
        const end = Date.now() + 10000;
        while ((await recordSays()) !== label) {
          if (Date.now() > end) throw new Error(`the Record button did not come to say "${label}"`);
          await new Promise((done) => setTimeout(done, 20));
        }
        await framesPass(page, 60);
      }
      const recording = await engine.nextDownload();
      assert.match(recording.name, /^screenrec\d{3}\.gif$/);
      assertIsAWholeGif(recording.bytes);
    });

    test("after the recording's download the keys steer the square", async () => {
      await afterADownload();
      assert.deepEqual(await tapsMove(engine, page, [places.s], { dx: 0, dy: 3 }), { dx: 0, dy: 3 });
    });

    test("F9 tapped downloads a picture of the field; then the keys steer the square", async () => {
      await engine.keys.tap(await engine.keys.keycode("F9"), tapMs);
      const picture = await engine.nextDownload();
      assert.match(picture.name, /^screenshot\d{3}\.png$/);
      const png = PNG.sync.read(picture.bytes);
      assert.deepEqual([png.width, png.height], [1280, 720]);
      await afterADownload();
      assert.deepEqual(await tapsMove(engine, page, [places.w], { dx: 0, dy: -3 }), { dx: 0, dy: -3 });
    });
  });
}
