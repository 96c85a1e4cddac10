// Plays the web build in Debian's Chromium for a moment and keeps pictures of
// the page: docs/quindle-web.png on a desktop, docs/quindle-phone.png on a
// phone (390x844, touch), with a finger on "Right (D)". Run by
// scripts/make-web-screenshot.sh.
import { join } from "node:path";
import { fingersOn, launchBrowser, openGame, openScaledGame, root, serve } from "../../tests/web/harness.mjs";

const { server, url } = await serve();
const browser = await launchBrowser();
try {
  const game = await openGame(browser, url);
  const keys = game.page.keyboard;
  await keys.down("a"); await game.page.waitForTimeout(400); await keys.up("a");
  await keys.down("s"); await game.page.waitForTimeout(1200); await keys.up("s");
  await game.page.waitForTimeout(1500);
  await game.page.locator("main").screenshot({ path: join(root, "docs/quindle-web.png") });

  const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
  const { page } = await openScaledGame(browser, url, phone);
  const { touch } = await fingersOn(page);
  await touch("Down (S)"); await page.waitForTimeout(1100); await touch();
  await touch("Right (D)"); await page.waitForTimeout(300);
  await page.screenshot({ path: join(root, "docs/quindle-phone.png") });
  await touch();
} finally {
  await browser.close();
  server.close();
}
