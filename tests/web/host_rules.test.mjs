// The game under the rules of the sites that frame it: the web zip served
// from a sub-folder of one site, in a frame of a portal's page on another, in
// each engine with a player's real keys and clicks (XTest on the engine's own
// X server). Each frame of the matrix: a portal's allow list; the gamepad
// turned off by the frame's allow list and by the files' Permissions-Policy;
// the three sandboxes (an opaque origin; the site's own origin; and with
// downloads allowed); the files served under the page's own
// Content-Security-Policy and under default-src 'self' alone (which refuses
// WebAssembly); two frames deep. In each, D held moves the square at most a
// step of 3 a frame, or the page says exactly why the game cannot run; F9
// gives a download, or the player is told at the press that the frame may
// refuse it; the page has no uncaught error, and asks for nothing outside the
// game's folder. Scrolled out of view and back, the game goes on where it was
// without rushing frames. The game's frame is another site's: what it says
// and counts comes from a test probe in it (harness.mjs), where the square is
// from the screen. Where an engine does not enforce a rule, the test says so.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { engineNames, onScreen, squareOnScreen, startEngine } from "./engines.mjs";
import { serve, servePortal } from "./harness.mjs";

const folder = "/games/quindle/";
const slot = { width: 836, height: 470 };
const scale = Math.min(slot.width / 1280, slot.height / 720);
const window = { width: 1000, height: 700 };
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
// The page's own policy (index.html), and the strictest a file host sends.
const ownPolicy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; worker-src 'self' blob:";
const selfOnly = "default-src 'self'";
// The allow list of a large portal's game frames.
const portalAllowList = "autoplay; fullscreen *; gamepad; gyroscope; accelerometer; clipboard-write; web-share";

const hosts = {
  plain: {},
  gamepadOff: { "Permissions-Policy": "gamepad=()" },
  ownPolicy: { "Content-Security-Policy": ownPolicy },
  selfOnly: { "Content-Security-Policy": selfOnly },
};
// What the player may get of each frame: `plays`, or the page's words why
// not; `downloads`, where F9 must give one; `told`, where the page must say
// that the frame may refuse it.
const frames = [
  { name: "a portal's allow list", host: "plain", frame: { allow: portalAllowList }, downloads: true },
  { name: `allow="gamepad 'none'"`, host: "plain", frame: { allow: "gamepad 'none'" }, downloads: true, gamepadOff: true },
  { name: "the files sent with Permissions-Policy: gamepad=()", host: "gamepadOff", frame: {}, downloads: true,
    gamepadOff: true },
  { name: `sandbox="allow-scripts" (an opaque origin)`, host: "plain", frame: { sandbox: "allow-scripts" }, told: true,
    refusesDownloads: true },
  { name: `sandbox="allow-scripts allow-same-origin"`, host: "plain", frame: { sandbox: "allow-scripts allow-same-origin" },
    told: true, refusesDownloads: true },
  { name: `sandbox="allow-scripts allow-same-origin allow-downloads"`, host: "plain",
    frame: { sandbox: "allow-scripts allow-same-origin allow-downloads" }, told: true, downloads: true },
  { name: "the files sent with the page's own Content-Security-Policy", host: "ownPolicy", frame: {}, downloads: true },
  { name: `the files sent with Content-Security-Policy: ${selfOnly}`, host: "selfOnly", frame: {},
    says: /^Quindle cannot run here This site's Content-Security-Policy refuses WebAssembly.*allow 'wasm-unsafe-eval' in the policy's script-src/ },
  { name: "two frames deep, each of another origin", host: "plain", frame: {}, twoDeep: true, downloads: true },
];

const games = {};
let portal, middle;
before(async () => {
  for (const [name, headers] of Object.entries(hosts))
    games[name] = await serve(folder, { headers, headScripts: ["test-probe.js"] });
  portal = await servePortal(games.plain.url);
  middle = await servePortal(games.plain.url);
});
after(() => {
  for (const game of Object.values(games)) game.server.close();
  portal?.server.close();
  middle?.server.close();
});

for (const name of engineNames) {
  describe(`under a host's rules in ${name}`, () => {
    let engine, page, frame;

    before(async () => {
      engine = await startEngine(name, { realKeys: true });
      engine.keys.layout("us");
    });
    after(async () => {
      await page?.close().catch(() => {});
      await engine?.close();
    });

    // The game's frame in the portal's page, opened afresh: its place on the screen.
    async function openFrame(rules) {
      await page?.close().catch(() => {});
      const game = games[rules.host];
      const src = rules.twoDeep ? middle.middle({ src: game.url, ...rules.frame }) : game.url;
      page = await engine.open(portal.url(slot.width, slot.height, { src, ...(rules.twoDeep ? {} : rules.frame) }), window);
      await engine.keys.focus();
      [frame] = await onScreen(engine, page, ["game"]);
    }
    const probe = () => page.evaluate(() => window.probe ?? null);
    // The probe's latest report once `test` holds of it, or after `timeoutMs`.
    async function reportOnce(test, timeoutMs = 30000) {
      const end = Date.now() + timeoutMs;
      for (;;) {
        const report = await probe();
        if ((report && test(report)) || Date.now() > end) return report;
        await sleep(50);
      }
    }
    // A report sent after this call.
    async function freshReport() {
      const { sent } = await probe();
      return reportOnce((report) => report.sent > sent, 5000);
    }
    const square = (timeoutMs) => squareOnScreen(engine, frame, timeoutMs);
    // Holds D for `ms`: how far the square went, in the game's pixels, and the frames drawn meanwhile.
    async function holdD(ms = 400) {
      const code = await engine.keys.keycode("d");
      const from = await square();
      const before = await freshReport();
      await engine.keys.down(code);
      await sleep(ms);
      await engine.keys.up(code);
      await sleep(200);
      const to = await square();
      const after = await freshReport();
      return { moved: (to.x - from.x) / scale, dy: to.y - from.y, frames: after.frames - before.frames };
    }
    function assertStepsOfAFrame({ moved, dy, frames }, what) {
      assert.equal(dy, 0, `${what}: D moved the square up or down`);
      assert.ok(moved >= 3 - 1.5, `${what}: D held moved the square ${moved} px`);
      assert.ok(moved <= 3 * frames + 1.5, `${what}: the square went ${moved} px in ${frames} frames`);
    }

    for (const rules of frames)
      test(`${rules.name}: ${rules.says ? "the page says why it cannot run" : "D steers, F9 downloads or the player is told"}`, async (t) => {
        const game = games[rules.host];
        const asked = game.requested.length;
        await openFrame(rules);
        const first = await reportOnce((report) => report.frames > 2 || report.cannotRun);
        assert.ok(first, "the probe in the game's page never reported");
        if (rules.gamepadOff && first.gamepadsRefused === false)
          t.diagnostic(`${name} does not enforce the gamepad rule here: getGamepads() answers`);
        if (rules.frame.sandbox && !rules.frame.sandbox.includes("allow-same-origin"))
          assert.equal(first.origin, "null", "the sandboxed frame's origin is not opaque");

        if (rules.says) {
          assert.match(first.cannotRun, rules.says);
          assert.equal(await square(2000), null, "the square is drawn although the page says it cannot run");
        } else {
          assert.equal(first.cannotRun, "", "the page says the game cannot run");
          assert.ok(await square(), "the game did not draw its square in the frame within 30 s");
          await engine.keys.click(frame.x + 20, frame.y + 20);
          await sleep(300);
          assertStepsOfAFrame(await holdD(), "in the frame");

          const f9 = await engine.keys.keycode("F9");
          await engine.keys.tap(f9, 30);
          if (rules.told) {
            const report = await reportOnce((r) => r.notices.length > 0, 10000);
            assert.match(report.notices.join(" | "), /frame may refuse downloads.*allow-downloads/,
              "F9 in a sandboxed frame: the player was not told");
          }
          if (rules.downloads) {
            const { name: file, bytes } = await engine.nextDownload(30000);
            assert.equal(file, "screenshot000.png");
            assert.deepEqual([...bytes.subarray(1, 4)], [0x50, 0x4e, 0x47], "the download is no PNG");
          } else if (rules.refusesDownloads) {
            const arrived = await engine.nextDownload(3000).then(() => true, () => false);
            if (arrived) t.diagnostic(`${name} does not refuse downloads from a sandbox without allow-downloads`);
          }
          // Firefox's downloads panel takes the keyboard: Escape gives it back.
          await engine.keys.tap(await engine.keys.keycode("Escape"), 30);
          assert.ok(!/saved/i.test((await probe()).notices.join(" ")), "the page says a capture was saved");
        }
        const report = await freshReport();
        assert.deepEqual(report.errors, [], "uncaught errors in the game's page");
        const outside = game.requested.slice(asked).filter((path) => !path.startsWith(folder));
        assert.deepEqual(outside, [], "requests outside the game's folder");
        if (!rules.says) assert.deepEqual(report.violations, [], "the page broke its host's policy");
      });

    test("the page's own policy is in force: nothing outside the game's folder is reached, no inline script runs", async () => {
      await page?.close().catch(() => {});
      // Opened, the page has run its scripts.
      page = await engine.open(games.plain.url, window);
      const seen = await page.evaluate(async () => {
        const outside = await fetch(new URL("../elsewhere.txt", location.href)).then(() => "reached", () => "refused");
        const inside = await fetch("page.css").then((response) => response.status, () => "refused");
        const inline = document.createElement("script");
        inline.textContent = "window.inlineRan = true;";
        document.body.appendChild(inline);
        return { outside, inside, inlineRan: window.inlineRan === true };
      });
      assert.deepEqual(seen, { outside: "refused", inside: 200, inlineRan: false });
    });

    test("scrolled out of view and back, the game goes on where it was without rushing frames", async (t) => {
      await openFrame(frames[0]);
      await reportOnce((report) => report.frames > 2);
      const before = await square();
      await engine.keys.click(frame.x + 20, frame.y + 20);
      await sleep(300);
      await page.evaluate(() => scrollTo(0, 2000));
      await sleep(200);
      const out = await freshReport();
      await sleep(1500);
      const still = await freshReport();
      if (still.frames > out.frames + 10) t.diagnostic(`${name} goes on giving the frame animation frames out of view`);
      const backAt = Date.now();
      await page.evaluate(() => scrollTo(0, 0));
      await sleep(600);
      const back = await freshReport();
      const most = Math.ceil((60 * (Date.now() - backAt)) / 1000) + 10;
      assert.ok(back.frames - still.frames <= most,
        `${back.frames - still.frames} frames within ${Date.now() - backAt} ms of coming back`);
      assert.deepEqual(await square(), before, "the square is not where it was");
      assertStepsOfAFrame(await holdD(), "after coming back");
    });
  });
}
