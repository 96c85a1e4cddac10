// The game's pace in the browser: 60 frames a second, drawn at the browser's
// animation frames, whatever the display's rate; none while the tab is hidden
// and no burst to catch up when it is shown again. Asserted on the animation
// frames the game was given and the frames it drew at each, on the display's
// own clock, so a busy machine that gives fewer of them or gives them late
// cannot change the outcome. The figures of speed are the benchmark's
// (bench/web_figures.mjs).
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { animationFrames, framesPass, openGame, servedGame } from "./harness.mjs";

const served = servedGame();
const frameMs = 1000 / 60;
const quarterMs = frameMs / 4; // how early an animation frame may come and still count
const roundingMs = 1e-5; // the game keeps the times in whole nanoseconds

// The times of the animation frames the game showed a frame at: the game
// waits for one animation frame at a time, so it showed one at each after
// which it drew one more frame. Never two frames at one animation frame.
function shownAt(given) {
  const shown = [];
  for (let i = 0; i + 1 < given.length; i++) {
    const drawn = given[i + 1][1] - given[i][1];
    assert.ok(drawn === 0 || drawn === 1, `${drawn} frames drawn at the animation frame at ${given[i][0]} ms`);
    if (drawn === 1) shown.push(given[i][0]);
  }
  return shown;
}

// No more than 60 frames a second by the display's clock, counted from the
// frame at `shown[0]`, which `slack` frames may have been late for.
function assertAtMost60ASecond(shown, slack) {
  shown.forEach((time, k) => {
    const allowed = Math.floor((time - shown[0] + quarterMs + roundingMs) / frameMs) + slack;
    assert.ok(k <= allowed, `frame ${k} shown ${(time - shown[0]).toFixed(2)} ms after the first: faster than 60 a second`);
  });
}

// And no animation frame passed over that came a whole frame after the last
// frame shown: every such one is due.
function assertNoDueFramePassedOver(given) {
  let last = null;
  for (let i = 0; i + 1 < given.length; i++) {
    const [time, drawnBefore] = given[i];
    const shown = given[i + 1][1] > drawnBefore;
    if (!shown && last !== null)
      assert.ok(time < last + frameMs + roundingMs,
        `the animation frame at ${time.toFixed(2)} ms, ${(time - last).toFixed(2)} ms after the last frame shown, was passed over`);
    if (shown) last = time;
  }
}

const givenFrames = (page) => page.evaluate(() => window.givenFrames);

describe("the game's pace in the browser", () => {
  test("on a 144 Hz display the game draws 60 frames a second, no more, at the frames due", async () => {
    const { page } = await openGame(served.browser, served.url, animationFrames(144));
    await framesPass(page, 120);
    const given = await givenFrames(page);
    const shown = shownAt(given);
    // The display gave frames the game let pass as not yet due.
    assert.ok(given.length - 1 > shown.length, `${given.length} animation frames for ${shown.length} frames`);
    // Counted from the game's first frame, which sets the pace.
    assertAtMost60ASecond(shown, 0);
    assertNoDueFramePassedOver(given);
    await page.close();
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
    const after = given.slice(hidden.given);
    // The first frame shown again is due since before the tab was hidden; the
    // ones after it keep to 60 a second, not rushing the frames missed.
    assertAtMost60ASecond(shownAt(after), 1);
    assertNoDueFramePassedOver(after);
    await page.close();
  });
});
