// The page on every screen: the field fits the window (16:9, never cropped,
// nothing to scroll, 1:1 where it fits), and on touch screens four buttons
// hold the game's keys. Touches are the browser's own touch events (through
// the DevTools protocol), not clicks; where the square is is read from the
// 1280x720 picture that "Save picture" gives, exact at any scale.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { PNG } from "pngjs";
import { fingersOn, framesPass, openScaledGame, servedGame, squareIn } from "./harness.mjs";

const served = servedGame();

const desktop = (width, height) => ({ viewport: { width, height }, deviceScaleFactor: 1 });
const phone = (width, height) => ({ viewport: { width, height }, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
const padButtons = ["Up (W)", "Left (A)", "Down (S)", "Right (D)"];

// Where the page's parts are, in CSS pixels, and how large the page is.
function layout(page) {
  return page.evaluate((names) => {
    const box = (element) => {
      if (!element || element.offsetWidth === 0) return null;
      const r = element.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
    };
    const byName = (name) => document.querySelector(`button[aria-label="${name}"]`);
    const root = document.documentElement;
    const canvas = document.getElementById("canvas");
    return {
      window: { width: root.clientWidth, height: root.clientHeight },
      scroll: { width: root.scrollWidth, height: root.scrollHeight },
      drawn: { width: canvas.width, height: canvas.height },
      canvas: box(canvas),
      savePicture: box(document.getElementById("save-picture")),
      record: box(document.getElementById("record")),
      help: box(document.getElementById("help")),
      pad: names.map((name) => box(byName(name))),
    };
  }, padButtons);
}

function assertInside(part, box, window) {
  assert.ok(box, `${part} is not shown`);
  assert.ok(
    box.left >= 0 && box.top >= 0 && box.right <= window.width && box.bottom <= window.height,
    `${part} ${JSON.stringify(box)} is not inside the ${window.width}x${window.height} window`,
  );
}

describe("the page fits every screen", () => {
  const screens = [
    { name: "a 1366x768 laptop's 1366x650 page", settings: desktop(1366, 650), touch: false },
    { name: "a 390x844 phone", settings: phone(390, 844), touch: true },
    { name: "the phone turned, 844x390", settings: phone(844, 390), touch: true },
    { name: "a small 360x640 phone", settings: phone(360, 640), touch: true },
    { name: "a 1600x900 page: 1:1", settings: desktop(1600, 900), touch: false, field: [1280, 720] },
    { name: "a 4K monitor's 3840x2160 page: twice, at most", settings: desktop(3840, 2160), touch: false, field: [2560, 1440] },
  ];
  for (const screen of screens) {
    test(screen.name, async () => {
      const { context, page } = await openScaledGame(served.browser, served.url, screen.settings);
      const seen = await layout(page);
      assert.deepEqual(seen.drawn, { width: 1280, height: 720 }, "the game still draws 1280x720");
      assert.equal(seen.window.width, screen.settings.viewport.width, "the page is not laid out at the screen's width");
      assertInside("the field", seen.canvas, seen.window);
      assert.ok(Math.abs(seen.canvas.width * 9 - seen.canvas.height * 16) <= 16, `the field is not 16:9: ${JSON.stringify(seen.canvas)}`);
      if (screen.field) assert.deepEqual([seen.canvas.width, seen.canvas.height], screen.field);
      assertInside('"Save picture"', seen.savePicture, seen.window);
      assertInside('"Record"', seen.record, seen.window);
      assertInside("the help line", seen.help, seen.window);
      assert.deepEqual(seen.scroll, seen.window, "the page scrolls");
      padButtons.forEach((name, i) => {
        if (screen.touch) assertInside(`"${name}"`, seen.pad[i], seen.window);
        else assert.equal(seen.pad[i], null, `"${name}" is shown on a page without touch`);
      });
      await context.close();
    });
  }
});

describe("touch buttons on a phone", () => {
  let context, page, touch, slide, cancel, pinch;

  before(async () => {
    ({ context, page } = await openScaledGame(served.browser, served.url, phone(390, 844)));
    ({ touch, slide, cancel, pinch } = await fingersOn(page));
  });

  after(async () => context?.close());

  // The square's corner in the picture "Save picture" gives; `byTouch` taps
  // the button with a finger, otherwise the page clicks it (a finger would
  // lift the ones holding the touch buttons).
  async function squareSeen(byTouch = false) {
    const press = byTouch
      ? async () => {
          await touch("Save picture");
          await touch();
        }
      : () => page.evaluate(() => document.getElementById("save-picture").click());
    const [download] = await Promise.all([page.waitForEvent("download", { timeout: 60000 }), press()]);
    const png = PNG.sync.read(await readFile(await download.path()));
    assert.deepEqual([png.width, png.height], [1280, 720]);
    const square = squareIn(png);
    return { x: square.minX, y: square.minY };
  }

  function assertMoved(from, to, dx, dy) {
    for (const [axis, sign] of [["x", dx], ["y", dy]]) {
      const moved = to[axis] - from[axis];
      assert.equal(Math.sign(moved), sign, `${axis} went from ${from[axis]} to ${to[axis]}`);
      assert.ok(moved % 3 === 0, `${axis} moved by ${moved}, not by steps of 3`);
    }
  }

  // Holds "Right (D)" for 20 of the game's frames, lets go of it by `letGo`,
  // and checks that the square moved right from `from` and then stayed for 10
  // more; returns where it stayed.
  async function rightHeldThen(from, letGo, how) {
    await touch("Right (D)");
    await framesPass(page, 20);
    await letGo();
    const stopped = await squareSeen();
    assertMoved(from, stopped, 1, 0);
    await framesPass(page, 10);
    assert.deepEqual(await squareSeen(), stopped, `the square moved on after ${how}`);
    return stopped;
  }

  test("holding Right (D) moves the square right; lifting the finger, sliding it off or a cancelled touch stops it", async () => {
    const start = await squareSeen(true); // "Save picture" works by touch too
    const lifted = await rightHeldThen(start, () => touch(), "the finger was lifted");
    const canvas = await page.locator("#canvas").boundingBox();
    const offTheButton = { x: canvas.x + canvas.width / 2, y: canvas.y + canvas.height / 2 };
    const slidOff = await rightHeldThen(lifted, () => slide(offTheButton), "the finger slid off, still down");
    await touch();
    await rightHeldThen(slidOff, cancel, "the touch was cancelled");
  });

  test("two fingers: Up (W) with Left (A) move it diagonally, Left with Right cancel", async () => {
    // Two fingers land, and lift, as a touch event each, and a frame may come
    // between them (as on a real screen): what counts is what the square does
    // while both are down.
    await touch("Up (W)", "Left (A)");
    await framesPass(page, 2);
    const bothDown = await squareSeen();
    await framesPass(page, 20);
    const diagonal = await squareSeen();
    await touch();
    assertMoved(bothDown, diagonal, -1, -1);
    assert.equal(bothDown.x - diagonal.x, bothDown.y - diagonal.y, "up and left were not held for the same frames");

    await touch("Left (A)", "Right (D)");
    await framesPass(page, 2);
    const cancelled = await squareSeen();
    await framesPass(page, 20);
    assert.deepEqual(await squareSeen(), cancelled, "opposite buttons did not cancel");
    await touch();
  });

  test("a pinch on the touch buttons neither zooms nor scrolls the page, nor selects", async () => {
    await pinch("Down (S)");
    await page.waitForTimeout(300);
    const seen = await page.evaluate(() => ({ scale: visualViewport.scale, scrolled: scrollY, selected: String(getSelection()) }));
    assert.deepEqual(seen, { scale: 1, scrolled: 0, selected: "" });
  });

  const leavings = [
    {
      name: "is hidden",
      leave: () => {
        Object.defineProperty(document, "hidden", { value: true, configurable: true });
        document.dispatchEvent(new Event("visibilitychange"));
      },
      back: () => delete document.hidden,
    },
    { name: "loses the focus", leave: () => window.dispatchEvent(new Event("blur")), back: () => {} },
  ];
  for (const { name, leave, back } of leavings) {
    test(`a key held by touch is let go when the page ${name}`, async () => {
      await touch("Right (D)");
      await framesPass(page, 10);
      await page.evaluate(leave);
      const left = await squareSeen();
      await framesPass(page, 10);
      assert.deepEqual(await squareSeen(), left, "the key stayed held");
      assert.equal(await page.locator("#pad .held").count(), 0, "a touch button still looks held");
      await touch();
      await page.evaluate(back);
    });
  }
});
