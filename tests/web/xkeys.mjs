// Real key events on an X server, as a player's keyboard makes them: through
// XTest (xkeys.py), so that the browser sees them before the page does, with
// the keyboard layout switched by setxkbmap.
import { execFileSync, spawn } from "node:child_process";
import { createInterface } from "node:readline";
import { join } from "node:path";

export function startKeys(display) {
  const child = spawn("python3", [join(import.meta.dirname, "xkeys.py")], {
    env: { ...process.env, DISPLAY: display },
    stdio: ["pipe", "pipe", "inherit"],
  });
  const answers = createInterface({ input: child.stdout })[Symbol.asyncIterator]();
  let queue = Promise.resolve();
  // One request at a time, each answered before the next is sent.
  const ask = (request) => {
    const answer = queue.then(async () => {
      child.stdin.write(`${request}\n`);
      const { value, done } = await answers.next();
      if (done) throw new Error(`xkeys.py ended before answering "${request}"`);
      return value;
    });
    queue = answer.catch(() => {});
    return answer;
  };
  return {
    // The keyboard focus to the browser's window.
    async focus() {
      const window = await ask("focus");
      if (window === "none") throw new Error(`no window to focus on ${display}`);
    },
    // The key giving `keysym` in the layout set now.
    async keycode(keysym) {
      const code = Number(await ask(`keycode ${keysym}`));
      if (!code) throw new Error(`no key gives ${keysym}`);
      return code;
    },
    down: (code) => ask(`down ${code}`),
    up: (code) => ask(`up ${code}`),
    tap: (code, ms) => ask(`tap ${code} ${ms}`),
    // A click of the first button at `x`, `y` on the screen.
    click: (x, y) => ask(`click ${Math.round(x)} ${Math.round(y)}`),
    // The top left corner of the game's blue square on the screen, or null.
    async square() {
      const answer = await ask("square");
      if (answer === "none") return null;
      const [x, y] = answer.split(" ").map(Number);
      return { x, y };
    },
    // The smallest rectangle holding every pixel of `colour` ([r, g, b])
    // within `inside` ({ x, y, width, height } on the screen; the whole
    // screen without it), or null.
    async box(colour, inside) {
      const rect = inside ? [inside.x, inside.y, inside.width, inside.height].map(Math.round) : [];
      const answer = await ask(`box ${[...colour, ...rect].join(" ")}`);
      if (answer === "none") return null;
      const [left, top, w, h] = answer.split(" ").map(Number);
      return { x: left, y: top, width: w, height: h };
    },
    // Holds the key down until the screen's pixel at `x`, `y` changes: the
    // milliseconds from its going down to the change, or null after `timeoutMs`.
    async pressUntil(code, x, y, timeoutMs) {
      const answer = await ask(`press-until ${code} ${x} ${y} ${timeoutMs}`);
      return answer === "timeout" ? null : Number(answer);
    },
    layout(layout, variant = "") {
      execFileSync("setxkbmap", ["-display", display, "-layout", layout, "-variant", variant]);
    },
    stop() {
      child.stdin.end();
    },
  };
}
