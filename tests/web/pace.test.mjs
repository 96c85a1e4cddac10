// The game's pace in the browser: 60 frames a second, drawn at the browser's
// animation frames, whatever the display's rate; none while the tab is hidden
// and no burst to catch up when it is shown again. The exact figures are the
// benchmark's (bench/web_figures.mjs); these bounds are generous.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { animationFrames, framesDrawn, openGame, servedGame } from "./harness.mjs";

const served = servedGame();

describe("the game's pace in the browser", () => {
  test("on a 144 Hz display the game still draws 60 frames a second", async () => {
    const { page } = await openGame(served.browser, served.url, animationFrames(144));
    const given0 = await page.evaluate(() => window.animationFrames);
    const start = await framesDrawn(page);
    await page.waitForTimeout(4000);
    const end = await framesDrawn(page);
    const given = (await page.evaluate(() => window.animationFrames)) - given0;
    const seconds = (end.time - start.time) / 1000;
    assert.ok(given / seconds > 100, `the display gave only ${(given / seconds).toFixed(1)} animation frames a second`);
    const pace = (end.frames - start.frames) / seconds;
    assert.ok(pace > 57 && pace < 63, `${pace.toFixed(2)} frames a second`);
    await page.close();
  });

  test("a hidden tab stops the game; shown again it goes on without catching up", async () => {
    const { page } = await openGame(served.browser, served.url, animationFrames());
    // Hidden, and counted, at once: frames drawn on the way to hiding it are not drawn while hidden.
    const shown = await page.evaluate(() => {
      window.hideTab(true);
      return Module._FramesPaced();
    });
    await page.waitForTimeout(1000);
    const hidden = await framesDrawn(page);
    assert.ok(hidden.frames - shown <= 1, `${hidden.frames - shown} frames drawn while hidden`);
    await page.evaluate(() => window.hideTab(false));
    await page.waitForTimeout(500);
    const again = await framesDrawn(page);
    const drawn = again.frames - hidden.frames;
    const seconds = (again.time - hidden.time) / 1000;
    assert.ok(drawn <= seconds * 60 + 3, `${drawn} frames in ${seconds.toFixed(2)} s after showing: a burst`);
    assert.ok(drawn >= seconds * 40, `${drawn} frames in ${seconds.toFixed(2)} s after showing: it did not go on`);
    await page.close();
  });
});
