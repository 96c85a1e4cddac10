// What the browser tests check of the game in every engine: the pace of its
// frames, the page's fit, and its recordings.
import assert from "node:assert/strict";
import { gifDelays } from "./harness.mjs";

// In the game's own units: whole nanoseconds.
const frameMs = 1000 / 60;
const nanoseconds = (ms) => Math.floor(ms * 1e6 + 0.5);
const frameNs = nanoseconds(frameMs);
const quarterNs = Math.floor(frameNs / 4);
export const mostAtOnce = 6;

// The frames the game must run at each animation frame it was given, on the
// display's clock: the first at the first one; after it, every frame whose
// 60 a second deadline has come by then (a quarter frame early still counts);
// more than six due at once, as after a stall, start the deadlines afresh there.
// A light game (its frames at an animation frame done within a quarter of an
// interval) lets one animation frame pass without a frame after frames handed
// back after the next refresh had begun; the frames due run at the next one.
// Half a second after its first frame the game rests, asking for no animation
// frame for a tenth of a second, and starts afresh at the next. `given` is [time, frames drawn,
// when the game asked for it] for each: the game asks as it hands back. The
// page reads the clock a moment after the game does, so a hand-back within
// `ambiguousMs` of a bound may have gone either way: `ran` says which.
const settledNs = 500e6;
const restNs = 100e6;
const ambiguousNs = nanoseconds(4);
export function framesDue(given, ran = []) {
  let deadline = null, start = 0, last = 0, interval = 0, work = 0;
  let passNext = false, passed = false, rested = false, ranBefore = false;
  // Whether `value` is over `bound` as the game measured it: true, false or null (either).
  const over = (value, bound) => (value <= bound ? false : value > bound + ambiguousNs ? true : null);
  return given.map(([time, , askedAt], i) => {
    const at = nanoseconds(time);
    if (ranBefore && deadline !== null && askedAt !== undefined) {
      const now = nanoseconds(askedAt);
      const done = now - last;
      const heavy = work === null ? null : interval > 0 ? over(work, Math.floor(interval / 4)) : true;
      const late = interval > 0 ? over(done, interval) : false;
      if (!passed && heavy !== true && late !== false)
        passNext = heavy === false && late === true ? true : "maybe";
      passed = false;
      work = done;
      if (!rested && last - start >= settledNs) {
        // An engine's clock and the times of its animation frames differ by a little
        assert.ok(done >= restNs - ambiguousNs, `the game asked for an animation frame ${done / 1e6} ms after one once loaded`);
        rested = true;
        deadline = null;
        passNext = false;
        work = null; // how long its frames took before the rest: the page cannot tell
      }
    }
    if (deadline !== null) interval = at - last;
    last = at;
    const due = deadline === null ? Infinity : Math.max(0, Math.floor((at - deadline + quarterNs) / frameNs));
    const pass = passNext !== false && due !== 0 && due <= mostAtOnce && (passNext === true || ran[i] === 0);
    passNext = false;
    if (due === 0 || pass) {
      passed = passed || pass;
      ranBefore = false;
      return 0;
    }
    ranBefore = true;
    if (due > mostAtOnce) {
      if (deadline === null) start = at;
      deadline = at;
      return 1;
    }
    deadline += due * frameNs;
    return due;
  });
}

// The frames the game ran at each animation frame it was given.
export const framesRan = (given) => given.slice(0, -1).map(([, drawn], i) => given[i + 1][1] - drawn);

export const padButtons = ["Up (W)", "Left (A)", "Down (S)", "Right (D)"];

// Where the page's parts are, in CSS pixels, and how large the page is.
export function layout(page) {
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
      controlsShown: getComputedStyle(document.getElementById("controls")).visibility === "visible",
      smallestText: Math.min(...["help", "save-picture", "record"].map((id) =>
        parseFloat(getComputedStyle(document.getElementById(id)).fontSize))),
    };
  }, padButtons);
}

export function assertInside(part, box, window) {
  assert.ok(box, `${part} is not shown`);
  assert.ok(
    box.left >= 0 && box.top >= 0 && box.right <= window.width && box.bottom <= window.height,
    `${part} ${JSON.stringify(box)} is not inside the ${window.width}x${window.height} window`,
  );
}

// The field fits the window at 16:9 (at `screen.field`'s size when given),
// the buttons and the help line are inside it, nothing scrolls, and the touch
// buttons are shown only with `screen.touch`.
export function assertFits(seen, screen) {
  assert.deepEqual(seen.drawn, { width: 1280, height: 720 }, "the game still draws 1280x720");
  assert.equal(seen.window.width, screen.viewport.width, "the page is not laid out at the screen's width");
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
}

// The field fills the window (a portal's frame, a 16:9 window): 16:9, at
// least 95 % of its width or height, inside it with nothing to scroll, and
// the buttons and the help line, when shown, over the field's foot, their
// texts no smaller than 11 px.
export function assertFills(seen, window) {
  assert.deepEqual(seen.drawn, { width: 1280, height: 720 }, "the game still draws 1280x720");
  assert.deepEqual(seen.window, window, "the page is not laid out at the window's size");
  assertInside("the field", seen.canvas, seen.window);
  assert.ok(Math.abs(seen.canvas.width * 9 - seen.canvas.height * 16) <= 16, `the field is not 16:9: ${JSON.stringify(seen.canvas)}`);
  assert.ok(seen.canvas.width >= 0.95 * window.width || seen.canvas.height >= 0.95 * window.height,
    `the field ${seen.canvas.width}x${seen.canvas.height} does not fill the ${window.width}x${window.height} window`);
  assert.deepEqual(seen.scroll, seen.window, "the page scrolls");
  if (seen.controlsShown)
    for (const [part, box] of [['"Save picture"', seen.savePicture], ['"Record"', seen.record], ["the help line", seen.help]])
      assert.ok(box && box.left >= seen.canvas.left - 1 && box.top >= seen.canvas.top - 1 &&
        box.right <= seen.canvas.right + 1 && box.bottom <= seen.canvas.bottom + 1,
        `${part} ${JSON.stringify(box)} is not over the field ${JSON.stringify(seen.canvas)}`);
  assert.ok(seen.smallestText >= 11, `a text of ${seen.smallestText} px`);
  padButtons.forEach((name, i) => assert.equal(seen.pad[i], null, `"${name}" is shown on a page without touch`));
}

export function assertIsAWholeGif(bytes) {
  assert.equal(bytes.subarray(0, 6).toString("latin1"), "GIF89a");
  assert.equal(bytes.readUInt16LE(6), 1280);
  assert.equal(bytes.readUInt16LE(8), 720);
  assert.equal(bytes.at(-1), 0x3b, "the GIF ends with its trailer");
  assert.ok(bytes.includes(Buffer.from([0x2c])), "the GIF holds a picture");
}

const shortestDelay = 0.02;

// A recording's delays add up to the time it lasted (`lasted`: at least
// `least` and at most `most` seconds, give or take the centisecond they count
// in), at most 12 pictures a second, each shown long enough for viewers to
// show it for its time. A picture is timed when its frame runs: a frame run to
// catch up runs late, by less than the most frames at one animation frame, so
// the first picture's time may be that much later than its frame's. Two
// pictures taken at one animation frame are still shown 2 cs each (the
// shortest delay viewers honour), so near its end a recording may play up to
// that much longer than it ran.
export function assertPlaysFor(gifBytes, lasted) {
  const delays = gifDelays(gifBytes);
  const played = delays.reduce((sum, delay) => sum + delay, 0) / 100;
  assert.ok(played >= lasted.least - 0.01 && played <= lasted.most + 0.01 + shortestDelay,
    `plays ${played.toFixed(2)} s for a recording of ${lasted.least.toFixed(3)} to ${lasted.most.toFixed(3)} s`);
  assert.ok(delays.length <= 12 * (played + mostAtOnce / 60) + 1, `${delays.length} pictures in ${played.toFixed(2)} s`);
  assert.ok(delays.every((delay) => delay >= shortestDelay * 100), "viewers show a delay under 2 cs as 10 cs");
}

