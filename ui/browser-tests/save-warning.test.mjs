// A change that cannot be saved (the storage is full) is kept for the run, the user is told
// with a calm line above the screen, and the next change saves it and takes the line away.
// With SCREENSHOT_DIR set, the screen with the line is saved there at both window sizes.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join, resolve } from "node:path";
import { after, before, describe, it } from "node:test";
import { MAKKAH, builtPage, closeBrowser, openApp, serve, storedSettings } from "./harness.mjs";

let site;
before(async () => {
  site = await serve(builtPage());
});
after(() => Promise.all([site?.close(), closeBrowser()]));

const SHOTS = process.env.SCREENSHOT_DIR ? resolve(process.env.SCREENSHOT_DIR) : null;
if (SHOTS) mkdirSync(SHOTS, { recursive: true });

const checkbox = (page, label) => page.locator("label.row", { hasText: label }).locator("input[type=checkbox]");

describe("a change the storage cannot take", () => {
  for (const [width, height, suffix] of [
    [460, 780, ""],
    [380, 600, "-small"],
  ]) {
    it(`is told above the screen and saved with the next change at ${width}×${height}`, async () => {
      const app = await openApp(site, {
        width,
        height,
        time: Date.parse("2024-03-11T10:00:00Z"),
        settings: { location: MAKKAH },
      });
      try {
        const { page } = app;
        await page.getByRole("button", { name: "الإعدادات" }).click();
        await page.locator(".settings").waitFor();
        // The disk fills up.
        await page.evaluate(() => {
          const real = Storage.prototype.setItem;
          window.__fullDisk = true;
          Storage.prototype.setItem = function (key, value) {
            if (window.__fullDisk) throw new DOMException("the quota has been exceeded", "QuotaExceededError");
            return real.call(this, key, value);
          };
        });
        await checkbox(page, "إشعار عند الشروق").check();
        const warning = page.locator(".save-warning");
        await warning.waitFor();
        assert.match(await warning.textContent(), /تعذّر حفظ آخر تغييراتك/);
        assert.notEqual((await storedSettings(page)).alerts?.sunrise, true, "nothing written while the disk is full");
        if (SHOTS) {
          await page.evaluate(() => document.fonts.ready);
          await page.screenshot({ path: join(SHOTS, `save-warning${suffix}.png`) });
        }

        // Space comes back: the next change writes both.
        await page.evaluate(() => (window.__fullDisk = false));
        await checkbox(page, "إشعار عند الشروق").uncheck();
        await checkbox(page, "إشعار عند الشروق").check();
        await warning.waitFor({ state: "detached" });
        assert.equal((await storedSettings(page)).alerts.sunrise, true);
        assert.deepEqual(app.errors, []);
      } finally {
        await app.close();
      }
    });
  }
});
