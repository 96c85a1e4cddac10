// The game's pace in the browser: 60 frames a second, drawn at the browser's
// animation frames, whatever the display's rate: on a slower display the
// frames due run together at one animation frame, as many as the display is
// behind (at most six); none while the tab is hidden and no burst to catch up
// when it is shown again; one animation frame passed once the page has loaded
// and after a frame handed back too late for the next refresh. Asserted on the animation frames the game was given
// and the frames it ran at each, on the display's own clock, so a busy machine
// that gives fewer of them or gives them late cannot change the outcome. The
// figures of speed are the benchmark's (bench/web_figures.mjs).
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { framesDue, framesRan } from "./checks.mjs";
import { animationFrames, capture, framesPass, loadGlyphs, look, openGame, servedGame } from "./harness.mjs";

const served = servedGame();

const givenFrames = (page) => page.evaluate(() => window.givenFrames);

describe("the game's pace in the browser", () => {
  // The rates displays and browsers give: Safari's 30 in Low Power Mode and
  // in cross-origin frames, 48 and 50 Hz laptop panels, Firefox's ~58 here.
  for (const hz of [24, 30, 48, 50, 58.4, 60, 75, 90, 120, 144, 240])
    test(`at ${hz} animation frames a second the game runs each frame when it is due`, async () => {
      const { page } = await openGame(served.browser, served.url, animationFrames(hz));
      await framesPass(page, 90);
      const given = await givenFrames(page);
      const ran = framesRan(given);
      assert.deepEqual(ran, framesDue(given, ran).slice(0, ran.length),
        `frames run at each animation frame (${given.length} given at ${hz} a second)`);
      await page.close();
    });

  test("at 30 animation frames a second every frame run moves the square, shown or not", async () => {
    await loadGlyphs();
    const game = await openGame(served.browser, served.url, animationFrames(30));
    const framesNow = () => game.page.evaluate(() => Module._FramesPaced());
    const beforeDown = await framesNow();
    await game.page.keyboard.down("d");
    const down = await framesNow();
    await framesPass(game.page, 60);
    const up = await framesNow();
    await game.page.keyboard.up("d");
    const afterUp = await framesNow();
    await framesPass(game.page, 10);
    const { x, score } = look(await capture(game.canvas));
    assert.equal((x - 650) % 3, 0, `x ${x} is not 650 plus steps of 3`);
    const steps = (x - 650) / 3;
    assert.ok(steps >= up - down && steps <= afterUp - beforeDown,
      `${steps} steps right while D was held for ${up - down} to ${afterUp - beforeDown} frames`);
    assert.equal(score, 0);
    await game.page.close();
  });

  test("a hidden tab stops the game; shown again it goes on without catching up", async () => {
    const { page } = await openGame(served.browser, served.url, animationFrames(144));
    // Hidden, and counted, at once: frames drawn on the way to hiding it are not drawn while hidden.
    const atHiding = await page.evaluate(() => {
      window.hideTab(true);
      return { frames: Module._FramesPaced(), given: window.givenFrames.length };
    });
    await page.waitForTimeout(1000);
    const hidden = await page.evaluate(() => ({ frames: Module._FramesPaced(), given: window.givenFrames.length }));
    assert.ok(hidden.frames - atHiding.frames <= 1, `${hidden.frames - atHiding.frames} frames drawn while hidden`);
    assert.equal(hidden.given, atHiding.given, "animation frames came while hidden");

    await page.evaluate(() => window.hideTab(false));
    await framesPass(page, 60);
    const given = await givenFrames(page);
    const ran = framesRan(given);
    // Shown again, a second of frames is due: the game runs one and goes on
    // at 60 a second from there, not rushing the frames missed.
    assert.equal(ran[hidden.given], 1, "frames run at the first animation frame after showing");
    assert.deepEqual(ran, framesDue(given, ran).slice(0, ran.length), "frames run at each animation frame");
    await page.close();
  });
});
