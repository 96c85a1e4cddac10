// The game where most players meet it: the web zip served from a sub-folder
// of a portal's file host, in a frame of the portal's own page on another
// site, taller than the window. In each engine, with a player's real keys and
// clicks (XTest on the engine's own X server): the field fills the frame, the
// first click into it gives the game the keys, the arrows and the letters
// steer the square and scroll nothing, a click on the portal's search box
// takes the keys and a click back gives them to the game again, and no
// request leaves the game's folder. Where the square is, is read from the
// screen: the frame is another site's, out of the test's reach.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { engineNames, onScreen, squareOnScreen, startEngine } from "./engines.mjs";
import { serve, servePortal } from "./harness.mjs";

const folder = "/games/quindle/";
const slot = { width: 836, height: 470 };
const window = { width: 1000, height: 700 };
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

let game, portal;
before(async () => {
  game = await serve(folder);
  portal = await servePortal(game.url);
});
after(() => {
  game?.server.close();
  portal?.server.close();
});

for (const name of engineNames) {
  describe(`in a portal's frame in ${name}`, () => {
    let engine, page, frame, search;

    const square = (timeoutMs) => squareOnScreen(engine, frame, timeoutMs);
    const portalScrolled = () => page.evaluate(() => scrollY);
    // Holds the key giving `keysym` for `ms`, and returns how far the square went.
    async function hold(keysym, ms = 400) {
      const code = await engine.keys.keycode(keysym);
      const from = await square();
      await engine.keys.down(code);
      await sleep(ms);
      await engine.keys.up(code);
      await sleep(200);
      const to = await square();
      return { dx: to.x - from.x, dy: to.y - from.y };
    }
    // A click at `x`, `y` in `box`, and the moment a player's hand takes to go
    // back to the keys: WebKit hands the keyboard to the clicked frame a
    // little after the click, and a key pressed at once still goes to the page.
    async function clickAt(box, x, y) {
      await engine.keys.click(box.x + x, box.y + y);
      await sleep(300);
    }

    before(async () => {
      engine = await startEngine(name, { realKeys: true });
      engine.keys.layout("us");
      page = await engine.open(portal.url(slot.width, slot.height), window);
      await engine.keys.focus();
      [frame, search] = await onScreen(engine, page, ["game", "search"]);
      assert.ok(await square(), "the game did not draw its square in the portal's frame within 30 s");
    });
    after(async () => {
      await page?.close().catch(() => {});
      await engine?.close();
    });

    test("the field fills the frame: the square is drawn at the frame's scale", async () => {
      const scale = Math.min(slot.width / 1280, slot.height / 720);
      const box = await square();
      for (const side of [box.width, box.height])
        assert.ok(Math.abs(side - 50 * scale) <= 1.5, `a square of ${box.width}x${box.height} at a scale of ${scale}`);
    });

    test("the game takes the keys only on a click: arrows and letters then steer it and scroll nothing", async () => {
      assert.notEqual(await page.evaluate(() => document.activeElement?.id), "game",
        "the game's frame took the keys from the portal's page as it loaded");
      await clickAt(frame, 20, 20);
      assert.equal(await page.evaluate(() => document.activeElement?.id), "game", "the click gave the frame no focus");
      for (const [keysym, sign] of [["Down", { dy: 1 }], ["Up", { dy: -1 }], ["Right", { dx: 1 }], ["Left", { dx: -1 }],
        ["s", { dy: 1 }], ["w", { dy: -1 }], ["d", { dx: 1 }], ["a", { dx: -1 }]]) {
        const moved = await hold(keysym);
        for (const axis of ["dx", "dy"])
          assert.equal(Math.sign(moved[axis]), sign[axis] ?? 0, `${keysym} held moved the square by ${JSON.stringify(moved)}`);
        assert.equal(await portalScrolled(), 0, `${keysym} held scrolled the portal's page`);
      }
    });

    test("the portal's search box takes the keys; a click back into the frame gives them to the game", async () => {
      await clickAt(search, search.width / 2, search.height / 2);
      assert.deepEqual(await hold("d"), { dx: 0, dy: 0 }, "D typed into the search box moved the square");
      await clickAt(frame, frame.width - 20, 20);
      assert.ok((await hold("d")).dx > 0, "D after a click back into the frame did not move the square");
    });

    test("no request leaves the game's folder", () => {
      assert.ok(game.requested.includes(`${folder}quindle.wasm`), `the game's requests: ${game.requested}`);
      assert.deepEqual(game.requested.filter((path) => !path.startsWith(folder)), []);
    });
  });
}
