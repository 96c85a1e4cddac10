// The arrow keys and a gamepad in the browser, through the real game in
// Chromium: the arrows move the square as W, A, S and D do, and so do a
// gamepad's d-pad and its left stick pushed past half of its travel. The
// gamepad is a stand-in for the page's Gamepad API (navigator.getGamepads and
// the gamepadconnected event), installed before the game's scripts. Each hold
// is measured in the game's own frames, read in the page at the moment the
// input changes, so every move is known exactly.
import { before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { capture, framesPass, loadGlyphs, look, openGame, servedGame } from "./harness.mjs";

const served = servedGame();

before(async () => {
  await loadGlyphs();
});

// The stand-in gamepad: `window.setPad(buttons, axes)` says what it holds
// (the standard mapping's button numbers, its axes), `window.connectPad()`
// connects it as a browser does when a player first touches it, and
// `window.padAtLoad` connects it before the game's scripts run.
const gamepadStandIn = () => {
  const pad = {
    id: "Stand-in gamepad (STANDARD GAMEPAD)", index: 0, connected: false, mapping: "standard",
    timestamp: 0, axes: [0, 0, 0, 0],
    buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
  };
  navigator.getGamepads = () => [pad.connected ? pad : null];
  window.setPad = (buttons, axes) => {
    pad.buttons.forEach((button, i) => {
      button.pressed = button.touched = buttons.includes(i);
      button.value = button.pressed ? 1 : 0;
    });
    pad.axes = [...axes, 0, 0];
    pad.timestamp = performance.now();
  };
  window.connectPad = () => {
    pad.connected = true;
    const event = new Event("gamepadconnected");
    event.gamepad = pad;
    window.dispatchEvent(event);
  };
  if (new URLSearchParams(location.search).has("padAtLoad")) window.connectPad();
};

// Holds the stand-in gamepad's `buttons` and `axes` for `frames` of the
// game's frames and lets go; returns the frames the game ran in between,
// counted at the moments of the press and the release.
async function holdFor(page, { buttons, axes }, frames) {
  return page.evaluate(async ({ buttons, axes, frames }) => {
    setPad(buttons, axes);
    const from = Module._FramesPaced();
    await new Promise((done) => {
      const look = () => (Module._FramesPaced() >= from + frames ? done() : setTimeout(look, 2));
      look();
    });
    setPad([], [0, 0]);
    return Module._FramesPaced() - from;
  }, { buttons, axes, frames });
}

async function corner(game) {
  const { x, y } = look(await capture(game.canvas));
  return { x, y };
}

describe("the arrow keys and a gamepad in the browser", () => {
  test("each arrow key moves the square a step of 3 for every frame it is held, as its letter does", async () => {
    const game = await openGame(served.browser, served.url);
    await game.page.evaluate(() => {
      window.keyEvents = [];
      for (const type of ["keydown", "keyup"])
        window.addEventListener(type, (event) =>
          window.keyEvents.push({ down: type === "keydown", key: event.key, frames: Module._FramesPaced() }), true);
    });
    const ways = { ArrowRight: [1, 0], ArrowDown: [0, 1], ArrowLeft: [-1, 0], ArrowUp: [0, -1], w: [0, -1], d: [1, 0] };
    for (const keys of [["ArrowRight"], ["ArrowDown"], ["ArrowLeft"], ["ArrowUp"], ["ArrowUp", "w"], ["ArrowLeft", "d"]]) {
      const from = await corner(game);
      await game.page.evaluate(() => (window.keyEvents.length = 0));
      for (const key of keys) await game.page.keyboard.down(key);
      await framesPass(game.page, 5);
      for (const key of keys) await game.page.keyboard.up(key);
      await framesPass(game.page, 5);
      // Between two key events the frames run see the keys held then: each
      // moves one step of 3 along an axis that a held key asks for, none where
      // opposite ones do.
      const events = await game.page.evaluate(() => window.keyEvents);
      const held = new Set();
      const expected = { dx: 0, dy: 0 };
      events.forEach((event, i) => {
        if (event.down) held.add(event.key);
        else held.delete(event.key);
        const frames = i + 1 < events.length ? events[i + 1].frames - event.frames : 0;
        const way = [...held].reduce(([x, y], key) => [x + ways[key][0], y + ways[key][1]], [0, 0]);
        expected.dx += 3 * Math.sign(way[0]) * frames;
        expected.dy += 3 * Math.sign(way[1]) * frames;
      });
      const to = await corner(game);
      assert.deepEqual({ dx: to.x - from.x, dy: to.y - from.y }, expected,
        `${keys.join(" with ")}: the page's key events ${JSON.stringify(events)}`);
      assert.ok(expected.dx !== 0 || expected.dy !== 0 || keys.join() === "ArrowLeft,d", "the keys moved nothing");
    }
    await game.page.close();
  });

  const cases = [
    { name: "its d-pad right", buttons: [15], axes: [0, 0], dx: 3, dy: 0 },
    { name: "its d-pad up", buttons: [12], axes: [0, 0], dx: 0, dy: -3 },
    { name: "its left stick pushed down and left past half", buttons: [], axes: [-0.7, 0.9], dx: -3, dy: 3 },
    { name: "its d-pad down with the stick pushed down: still one step", buttons: [13], axes: [0, 1], dx: 0, dy: 3 },
    { name: "its d-pad left with the stick pushed right: nothing", buttons: [14], axes: [1, 0], dx: 0, dy: 0 },
    { name: "its stick at rest", buttons: [], axes: [0, 0], dx: 0, dy: 0 },
    { name: "its stick pushed under half", buttons: [], axes: [0.45, -0.3], dx: 0, dy: 0 },
  ];
  for (const atLoad of [false, true]) {
    const when = atLoad ? "connected before the game starts" : "connected while the game runs";
    test(`a gamepad ${when}: ${cases.map((c) => c.name).join("; ")}`, async () => {
      const game = await openGame(served.browser, served.url + (atLoad ? "?padAtLoad" : ""), gamepadStandIn);
      if (!atLoad) {
        await framesPass(game.page, 10);
        await game.page.evaluate(() => window.connectPad());
      }
      for (const c of cases) {
        const from = await corner(game);
        const frames = await holdFor(game.page, c, 20);
        await framesPass(game.page, 5);
        const to = await corner(game);
        assert.deepEqual({ dx: to.x - from.x, dy: to.y - from.y }, { dx: c.dx * frames, dy: c.dy * frames },
          `${c.name}, held for ${frames} frames`);
      }
      await game.page.close();
    });
  }
});
