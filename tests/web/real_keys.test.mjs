// The game in the three engines with the keys a player presses: real key
// events through XTest on each engine's own X server, which the browser sees
// before the page does (DevTools and WebDriver events skip that), with the
// keyboard layout switched by setxkbmap. In each engine: W, A, S and D by
// their place in four layouts, a tap of a few milliseconds never lost (one
// step when the browser hands both its events over between two frames), the
// browser's capture keys giving their downloads, the keys steering again
// after a download, the field drawn whole through a zoom in and back, Tab and
// F12 left to the browser.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { PNG } from "pngjs";
import { assertIsAWholeGif } from "./checks.mjs";
import { engineNames, framesPass, openGame, startEngine } from "./engines.mjs";
import { loadGlyphs, look, serve } from "./harness.mjs";

let server, url;
before(async () => {
  ({ server, url } = await serve());
  await loadGlyphs();
});
after(() => server?.close());

// Shorter than any frame: the press and the release come in together.
const tapMs = 3;

// The corner of the square, as the game shows it.
async function corner(page) {
  const { x, y } = look(await page.frame());
  return { x, y };
}

// Taps the keys one after another, each { code, dx, dy }: its X keycode and
// the step it takes. A tap whose key events both come in between two of the
// game's frames moves the square exactly one step. On a busy machine the
// browser can hand the page the keyup after frames have run with the key down
// (several at one animation frame when they run late): the square then moves
// a step for each of those frames. The page counts the frames run before each
// key event, so either way the move is known exactly. Returns how far the
// square went, once it has gone that far (or 10 s have passed) and 10 more
// frames have run.
async function tapsMove(engine, page, taps) {
  await page.evaluate(() => (window.keyEvents.length = 0));
  const from = await corner(page);
  for (const { code } of taps) await engine.keys.tap(code, tapMs);
  const end = Date.now() + 10000;
  let events = [];
  while (events.length < 2 * taps.length && Date.now() < end) events = await page.evaluate(() => window.keyEvents);
  assert.equal(events.length, 2 * taps.length, `key events seen by the page: ${JSON.stringify(events)}`);
  const expected = { dx: 0, dy: 0 };
  taps.forEach(({ dx, dy }, i) => {
    const steps = Math.max(1, events[2 * i + 1].frames - events[2 * i].frames);
    expected.dx += steps * dx;
    expected.dy += steps * dy;
  });
  const moved = (to) => ({ dx: to.x - from.x, dy: to.y - from.y });
  let to = await corner(page);
  while ((moved(to).dx !== expected.dx || moved(to).dy !== expected.dy) && Date.now() < end)
    to = await corner(page);
  await framesPass(page, 10);
  return { moved: moved(await corner(page)), expected, events };
}

// The taps move the square exactly as tapsMove() knows they must, and each
// tap whose events came in between two frames by exactly one step.
async function assertTapsMove(engine, page, taps, what) {
  const { moved, expected, events } = await tapsMove(engine, page, taps);
  assert.deepEqual(moved, expected, `${what}; the page's key events: ${JSON.stringify(events)}`);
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
      page = await openGame(engine, url);
      await engine.keys.focus();
      await page.evaluate(() => {
        document.getElementById("canvas").focus();
        // The frames the game has run when each key event comes in.
        window.keyEvents = [];
        for (const type of ["keydown", "keyup"])
          window.addEventListener(type, () => window.keyEvents.push({ type, frames: Module._FramesPaced() }), true);
      });
    });
    after(async () => {
      await page?.close().catch(() => {});
      await engine?.close();
    });

    for (const { name: layoutName, layout, variant, otherLetters } of layouts) {
      test(`${layoutName}: a tap at the place of W, A, S or D moves the square one step, other letters nothing`, async () => {
        engine.keys.layout(layout, variant);
        for (const [letter, dx, dy] of [["w", 0, -3], ["a", -3, 0], ["s", 0, 3], ["d", 3, 0]])
          await assertTapsMove(engine, page, [{ code: places[letter], dx, dy }],
            `the tap at ${letter.toUpperCase()}'s place`);
        const others = [];
        for (const letter of otherLetters) others.push({ code: await engine.keys.keycode(letter), dx: 0, dy: 0 });
        await assertTapsMove(engine, page, [...others, { code: places.d, dx: 3, dy: 0 }],
          `the keys giving ${otherLetters.join(", ")}, then D`);
        engine.keys.layout("us");
      });
    }

    // Tab is the browser's, as on any page (the game's library would keep it).
    test("Tab moves the focus from the field to \"Save picture\"; the keys still steer the square", async () => {
      const focused = () => page.evaluate(() => document.activeElement?.id);
      assert.equal(await focused(), "canvas");
      await engine.keys.tap(await engine.keys.keycode("Tab"), tapMs);
      const end = Date.now() + 5000;
      while ((await focused()) === "canvas" && Date.now() < end) await new Promise((done) => setTimeout(done, 20));
      assert.equal(await focused(), "save-picture");
      await assertTapsMove(engine, page, [{ code: places.d, dx: 3, dy: 0 }], "D with the focus on the button");
      await page.evaluate(() => document.getElementById("canvas").focus());
    });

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
      await assertTapsMove(engine, page, [{ code: places.s, dx: 0, dy: 3 }], "S");
    });

    // A zoom changes the page's pixel ratio while the game runs, as a window
    // moved to another screen can; the page shows the field at another size.
    test("Ctrl+= zooms the page in and Ctrl+0 back: the game draws its whole field throughout", async () => {
      const ctrl = await engine.keys.keycode("Control_L");
      const from = await corner(page);
      const isZoomed = async () => (await page.evaluate(() => devicePixelRatio)) !== 1;
      for (const [keysym, zoomed] of [["equal", true], ["0", false]]) {
        await engine.keys.down(ctrl);
        await engine.keys.tap(await engine.keys.keycode(keysym), tapMs);
        await engine.keys.up(ctrl);
        const end = Date.now() + 5000;
        while ((await isZoomed()) !== zoomed && Date.now() < end) await new Promise((done) => setTimeout(done, 20));
        // WebKitGTK 2.50 (Debian 12's) leaves the pixel ratio as it was after Ctrl+=; 2.54 (Debian 13's) does not.
        if ((await isZoomed()) !== zoomed)
          assert.ok(name === "webkit" && zoomed, `Ctrl+${keysym} left the page's pixel ratio as it was`);
        await framesPass(page, 10);
        const picture = await page.frame();
        assert.deepEqual([picture.width, picture.height], [1280, 720], `the frame drawn after Ctrl+${keysym}`);
        assert.deepEqual(await corner(page), from, `the square in the frame drawn after Ctrl+${keysym}`);
      }
    });

    test("F9 tapped downloads a picture of the field; then the keys steer the square", async () => {
      await engine.keys.tap(await engine.keys.keycode("F9"), tapMs);
      const picture = await engine.nextDownload();
      assert.match(picture.name, /^screenshot\d{3}\.png$/);
      const png = PNG.sync.read(picture.bytes);
      assert.deepEqual([png.width, png.height], [1280, 720]);
      await afterADownload();
      await assertTapsMove(engine, page, [{ code: places.w, dx: 0, dy: -3 }], "W");
    });

    // F12 is the browser's. Chromium and Firefox open their developer tools,
    // which take the keys (the page is told of the press but saves nothing);
    // F12 again closes them, and Chromium gives the keys back to the page,
    // Firefox once the field is clicked. WebKitGTK keeps the press from the
    // page and the keys go on steering.
    test("F12 saves no picture; the keys come back to the game as the engine gives them", async () => {
      const f12 = await engine.keys.keycode("F12");
      const hasFocus = () => page.evaluate(() => document.hasFocus());
      await page.evaluate(() => (window.keyEvents.length = 0));
      await engine.keys.tap(f12, tapMs);
      const toolsTakeTheKeys = name !== "webkit";
      const end = Date.now() + 10000;
      while ((await hasFocus()) === toolsTakeTheKeys && Date.now() < end)
        await new Promise((done) => setTimeout(done, 50));
      assert.equal(await hasFocus(), !toolsTakeTheKeys, "the page has the keyboard after F12");
      await framesPass(page, 30);
      const from = await corner(page);
      await engine.keys.tap(places.d, tapMs);
      await framesPass(page, 30);
      if (toolsTakeTheKeys) {
        assert.deepEqual(await corner(page), from, "D pressed while the developer tools are open");
        await engine.keys.tap(f12, tapMs);
        if (name === "firefox") {
          const [x, y] = await page.evaluate(() => {
            const box = document.getElementById("canvas").getBoundingClientRect();
            return [mozInnerScreenX + box.x + box.width / 2, mozInnerScreenY + box.y + box.height / 2];
          });
          await engine.keys.click(x, y);
        }
      }
      await assertTapsMove(engine, page, [{ code: places.d, dx: 3, dy: 0 }], "D after the developer tools");
      await assert.rejects(engine.nextDownload(1000), /no download/, "F12 made a download");
    });
  });
}
