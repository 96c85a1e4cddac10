// Plays the web build in Debian's Chromium for a moment and keeps a picture
// of the page: docs/quindle-web.png. Run by scripts/make-web-screenshot.sh.
import { join } from "node:path";
import { launchBrowser, openGame, root, serve } from "../tests/web/harness.mjs";

const { server, url } = await serve();
const browser = await launchBrowser();
try {
  const game = await openGame(browser, url);
  const keys = game.page.keyboard;
  await keys.down("a"); await game.page.waitForTimeout(400); await keys.up("a");
  await keys.down("s"); await game.page.waitForTimeout(1200); await keys.up("s");
  await game.page.waitForTimeout(1500);
  await game.page.locator("main").screenshot({ path: join(root, "docs/quindle-web.png") });
} finally {
  await browser.close();
  server.close();
}
