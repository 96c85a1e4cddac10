// The page on every screen: the field fits the window (16:9, never cropped,
// nothing to scroll, 1:1 where it fits), fills a 16:9 window and a portal's
// frame with the buttons and the help over it, and on touch screens four
// buttons hold the game's keys. Touches are the browser's own touch events (through
// the DevTools protocol), not clicks; where the square is is read from the
// 1280x720 picture that "Save picture" gives, exact at any scale.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { PNG } from "pngjs";
import { assertFills, assertFits, layout, padButtons } from "./checks.mjs";
import { fingersOn, framesPass, launchBrowser, openScaledGame, serve, servedGame, servePortal, squareIn } from "./harness.mjs";

const served = servedGame();

const desktop = (width, height) => ({ viewport: { width, height }, deviceScaleFactor: 1 });
const phone = (width, height) => ({ viewport: { width, height }, deviceScaleFactor: 3, isMobile: true, hasTouch: true });

describe("the page fits every screen", () => {
  const screens = [
    { name: "a 1366x768 laptop's 1366x650 page", settings: desktop(1366, 650), touch: false },
    { name: "a 390x844 phone", settings: phone(390, 844), touch: true },
    { name: "the phone turned, 844x390", settings: phone(844, 390), touch: true },
    { name: "a small 360x640 phone", settings: phone(360, 640), touch: true },
    { name: "a 1920x969 page, wider than 16:9: 1:1", settings: desktop(1920, 969), touch: false, field: [1280, 720] },
    { name: "a 3840x1900 page: twice, at most", settings: desktop(3840, 1900), touch: false, field: [2560, 1440] },
  ];
  for (const screen of screens) {
    test(screen.name, async () => {
      const { context, page } = await openScaledGame(served.browser, served.url, screen.settings);
      assertFits(await layout(page), { ...screen, viewport: screen.settings.viewport });
      await context.close();
    });
  }

  // A window of about 16:9 is filled, by a whole number where that fills it
  // nearly as well.
  const filled = [
    { name: "a 1600x900 page, 16:9: filled, at 1.25", width: 1600, height: 900, field: [1600, 900] },
    { name: "a 1280x740 page, a little taller: filled at 1:1", width: 1280, height: 740, field: [1280, 720] },
    { name: "a 4K monitor's 3840x2160 page: three times", width: 3840, height: 2160, field: [3840, 2160] },
    { name: "a 2600x1462 page: twice, 98 % of its width", width: 2600, height: 1462, field: [2560, 1440] },
  ];
  for (const { name, width, height, field } of filled)
    test(name, async () => {
      const { context, page } = await openScaledGame(served.browser, served.url, desktop(width, height));
      const seen = await layout(page);
      assertFills(seen, { width, height });
      assert.deepEqual([seen.canvas.width, seen.canvas.height], field);
      await context.close();
    });
});

describe("in a portal's frame on another site", () => {
  let game, portal, browser;
  before(async () => {
    game = await serve("/games/quindle/");
    portal = await servePortal(game.url);
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    game?.server.close();
    portal?.server.close();
  });

  // The slots portals embed games in.
  for (const [width, height] of [[640, 360], [836, 470], [1031, 580], [1216, 684]])
    test(`a ${width}x${height} slot: the field fills it; the buttons and the help over it while the pointer moves`, async () => {
      const page = await browser.newPage({ viewport: { width: 1400, height: 900 }, deviceScaleFactor: 1, acceptDownloads: true });
      await page.mouse.move(5, 5);
      await page.goto(portal.url(width, height));
      const frame = await (await page.$("#game")).contentFrame();
      await frame.waitForFunction(() => typeof Module !== "undefined" && Module._FramesPaced && Module._FramesPaced() > 2);
      const seen = await layout(frame);
      assertFills(seen, { width, height });
      assert.equal(seen.controlsShown, false, "the buttons and the help cover the field with no pointer there");

      const box = await page.locator("#game").boundingBox();
      await page.mouse.move(box.x + width / 2, box.y + height / 2);
      await page.mouse.move(box.x + width / 2 + 5, box.y + height / 2 + 5);
      const pointing = await layout(frame);
      assert.equal(pointing.controlsShown, true, "the buttons and the help are not shown while the pointer moves");
      assertFills(pointing, { width, height });
      // They work from there: "Save picture" gives its download.
      const [download] = await Promise.all([page.waitForEvent("download", { timeout: 60000 }), frame.click("#save-picture")]);
      assert.match(download.suggestedFilename(), /^screenshot\d{3}\.png$/);
      // The pointer left alone off them, they go after a while.
      await page.mouse.move(box.x + width / 2, box.y + 10);
      await frame.waitForFunction(() => getComputedStyle(document.getElementById("controls")).visibility === "hidden",
        null, { timeout: 10000 });
      assert.equal(await page.evaluate(() => scrollY), 0);
      await page.close();
    });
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
