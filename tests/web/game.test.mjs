// The web build played in a real browser: Debian's Chromium, headless, with
// software WebGL. Keys are held through Playwright; what the game shows is
// read from pictures of the canvas. Key holds are not frame-exact: what is
// exact is asserted exactly, the rest is bounded by the time that passed.
import { before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import {
  capture, errorsIn, framesPass, loadGlyphs, look, openGame, readPicture, root, same, servedGame,
} from "./harness.mjs";

const served = servedGame();

before(async () => {
  await loadGlyphs();
});

// Holds keys, looking at the canvas until `done` says so or `seconds` pass;
// checks in every look that the shown corner is the drawn square's. The looks
// come with the times just before the keys went down and just after they went up.
async function hold(game, keys, seconds, done = () => false) {
  const looks = [];
  looks.downAt = Date.now();
  for (const key of keys) await game.page.keyboard.down(key);
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    const seen = look(await capture(game.canvas));
    assert.notEqual(seen.x, null, "the shown x is unreadable");
    assert.notEqual(seen.y, null, "the shown y is unreadable");
    assert.notEqual(seen.score, null, "the shown score is unreadable");
    assert.equal(Math.abs(seen.x - 650) % 3, 0, `x ${seen.x} is not 650 plus steps of 3`);
    assert.equal(Math.abs(seen.y - 300) % 3, 0, `y ${seen.y} is not 300 plus steps of 3`);
    looks.push({ ...seen, time: Date.now() });
    if (done(seen)) break;
  }
  for (const key of keys) await game.page.keyboard.up(key);
  looks.upAt = Date.now();
  return looks;
}

// What the game shows 10 frames after the keys went up.
async function settled(game) {
  await framesPass(game.page, 10);
  return look(await capture(game.canvas));
}

// What a keyboard with each layout sends for the keys at the places of W, A, S
// and D on a US keyboard, and for letters at other places (the game's letters
// where a layout moves them): the place (code), the letter (key) and the
// letter's keyCode, which the game's library reads. One key without a place,
// as older browsers send, still goes by its keyCode.
const places = { KeyW: [0, -1], KeyA: [-1, 0], KeyS: [0, 1], KeyD: [1, 0] };
const layouts = [
  { name: "US QWERTY", keys: [["KeyW", "w", 87], ["KeyA", "a", 65], ["KeyS", "s", 83], ["KeyD", "d", 68]],
    others: [["KeyQ", "q", 81], ["KeyE", "e", 69]] },
  { name: "French AZERTY", keys: [["KeyW", "z", 90], ["KeyA", "q", 81], ["KeyS", "s", 83], ["KeyD", "d", 68]],
    others: [["KeyZ", "w", 87], ["KeyQ", "a", 65]] },
  { name: "German QWERTZ", keys: [["KeyW", "w", 87], ["KeyA", "a", 65], ["KeyS", "s", 83], ["KeyD", "d", 68]],
    others: [["KeyY", "z", 90], ["KeyZ", "y", 89]] },
  { name: "Dvorak", keys: [["KeyW", ",", 188], ["KeyA", "a", 65], ["KeyS", "o", 79], ["KeyD", "e", 69]],
    others: [["Comma", "w", 87], ["Semicolon", "s", 83], ["KeyH", "d", 68]] },
  { name: "no place named", keys: [["", "d", 68, [1, 0]]], others: [["", "e", 69]] },
];

// A keyboard on the page through the browser's own key events (the DevTools
// protocol's): `send(type, [code, key, keyCode])`, as a keyboard with some
// layout sends them.
async function keyboardOn(page) {
  const session = await page.context().newCDPSession(page);
  return (type, [code, key, keyCode]) => session.send("Input.dispatchKeyEvent", {
    type, code, key, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode,
    ...(type === "keyDown" ? { text: key } : {}),
  });
}

// The frames the game had run when each key event reached the page, read in
// the page's first listener: the frames a key was held are exactly those run
// between its keydown and its keyup.
const keyFrames = `
  window.keyFrames = [];
  for (const type of ["keydown", "keyup"])
    window.addEventListener(type, (event) => window.keyFrames.push({ type, code: event.code, frames: Module._FramesPaced() }), true);
`;

describe("Quindle in the browser", () => {
  test("the first frame is the desktop's, pixel for pixel", async () => {
    const game = await openGame(served.browser, served.url);
    const shown = await capture(game.canvas);
    const golden = readPicture(join(root, "tests/window/golden/first_frame.png"));
    assert.equal(shown.width, 1280);
    assert.equal(shown.height, 720);
    let differing = 0;
    for (let y = 0; y < 720; y++)
      for (let x = 0; x < 1280; x++) if (!same(shown.at(x, y), golden.at(x, y))) differing++;
    assert.equal(differing, 0, `${differing} pixels differ from the desktop's first frame`);
    assert.equal(await game.page.title(), "Quindle");
    const focused = await game.page.evaluate(() => document.activeElement?.id);
    assert.equal(focused, "canvas", "the canvas has the keyboard focus");
    await game.page.close();
  });

  test("D moves the square right by steps of 3 and the shown x is the drawn one", async () => {
    const game = await openGame(served.browser, served.url);
    const looks = await hold(game, ["d"], 0.8);
    const last = await settled(game);
    for (const seen of looks) {
      assert.equal(seen.square.minX, seen.x, "the square is drawn where the x shown says");
      assert.equal(seen.square.minY, seen.y);
      assert.equal(seen.y, 300);
    }
    for (let i = 1; i < looks.length; i++) assert.ok(looks[i].x >= looks[i - 1].x, "never backwards");
    // The keys were held at most this long, give or take the frame that saw them
    const seconds = (looks.upAt - looks.downAt) / 1000 + 0.05;
    assert.ok(last.x > 650, "D moved the square");
    assert.ok(last.x - 650 <= 3 * (60 * seconds + 2), `moved ${last.x - 650} px in about ${seconds} s`);
    await game.page.close();
  });

  test("on the block the score grows about one per frame; leaving the field resets it", async () => {
    const game = await openGame(served.browser, served.url);
    // Onto the block (x 451 to 599, y 451 to 649) by the game's frames, not by looks, which
    // can take longer than many frames on a busy machine: A for 25 frames (x 575), S for 67
    // (y 501), with room for 40 frames more of each before the key is seen up.
    for (const [key, frames] of [["a", 25], ["s", 67]]) {
      await game.page.keyboard.down(key);
      await framesPass(game.page, frames);
      await game.page.keyboard.up(key);
    }
    const on = await settled(game);
    assert.ok(on.x >= 451 && on.x <= 599 && on.y >= 451 && on.y <= 649, `not on the block: ${on.x},${on.y}`);
    const start = Date.now();
    await framesPass(game.page, 60);
    const later = look(await capture(game.canvas));
    const seconds = (Date.now() - start) / 1000 + 0.3;
    const gained = later.score - on.score;
    assert.ok(gained > 0, "the score did not grow on the block");
    assert.ok(gained <= 60 * seconds + 2, `gained ${gained} in about ${seconds} s`);

    // Out through the left edge: the square jumps back to the start's column
    // and row, and the score to 0. A, still held, moves it on from there for
    // the frames until a look sees it: at most those since the look before
    // last began, however slow the looks are.
    let previous = later;
    const lookedAt = [Date.now()];
    const out = await hold(game, ["a"], 10, (seen) => {
      const reset = seen.x > previous.x;
      previous = seen;
      lookedAt.push(Date.now());
      return reset;
    });
    const back = out.at(-1);
    const before = out.at(-2) ?? later;
    assert.ok(back.x > before.x, `no jump back within 10 s: x ${before.x}, then ${back.x}`);
    const since = (lookedAt.at(-1) - lookedAt[Math.max(0, lookedAt.length - 3)]) / 1000;
    assert.ok(back.x <= 650 && back.x >= 650 - 3 * (60 * since + 2),
      `x ${back.x} is not the start's 650 moved left for at most ${since} s`);
    assert.equal(back.y, 300);
    assert.equal(back.score, 0);
    await game.page.close();
  });

  for (const layout of layouts)
    test(`keys go by their place: ${layout.name}`, async () => {
      const game = await openGame(served.browser, served.url, keyFrames);
      const send = await keyboardOn(game.page);
      for (const [keys, moves] of [[layout.keys, true], [layout.others, false]])
        for (const sent of keys) {
          const what = `${layout.name}: ${sent.slice(0, 3).join(" ")}`;
          const before = look(await capture(game.canvas));
          await game.page.evaluate(() => window.keyFrames.splice(0));
          await send("keyDown", sent);
          await framesPass(game.page, 5);
          await send("keyUp", sent);
          await framesPass(game.page, 3);
          const after = look(await capture(game.canvas));
          const [down, up] = await game.page.evaluate(() => window.keyFrames);
          assert.deepEqual([down.type, up?.type], ["keydown", "keyup"], what);
          const held = up.frames - down.frames;
          assert.ok(held >= 5, `${what}: held for ${held} frames`);
          const [dx, dy] = moves ? sent[3] ?? places[sent[0]] : [0, 0];
          assert.deepEqual([after.x, after.y], [before.x + 3 * held * dx, before.y + 3 * held * dy],
            `${what}: from ${before.x},${before.y} in ${held} frames`);
        }
      assert.deepEqual(errorsIn(game.messages), []);
      await game.page.close();
    });

  test("a key held by its place is let go when the page loses the focus", async () => {
    const game = await openGame(served.browser, served.url);
    const send = await keyboardOn(game.page);
    // The key at W's place on a French keyboard.
    await send("keyDown", ["KeyW", "z", 90]);
    await framesPass(game.page, 10);
    await game.page.evaluate(() => window.dispatchEvent(new Event("blur")));
    await framesPass(game.page, 3);
    const left = look(await capture(game.canvas));
    await framesPass(game.page, 10);
    const later = look(await capture(game.canvas));
    assert.ok(left.y < 300, `the key moved nothing: y ${left.y}`);
    assert.deepEqual([later.x, later.y], [left.x, left.y], "the key stayed held");
    await game.page.close();
  });

  test("the page logs no errors, only the library's own lines", async () => {
    const game = await openGame(served.browser, served.url);
    await hold(game, ["d", "s"], 0.3);
    assert.deepEqual(errorsIn(game.messages), []);
    assert.ok(game.messages.some((m) => m.text.startsWith("INFO: ")), "the library's log reaches the console");
    await game.page.close();
  });
});
