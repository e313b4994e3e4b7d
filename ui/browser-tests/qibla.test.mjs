// The Qibla screen in Chromium: opened from the main screen, its layout at both window sizes.
// With SCREENSHOT_DIR set, the screens are also saved there.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { builtPage, closeBrowser, serve, withApp } from "./harness.mjs";
import { layoutProblems, shot } from "./layout.mjs";

let site;
before(async () => {
  site = await serve(builtPage());
});
after(() => Promise.all([site?.close(), closeBrowser()]));

const CAIRO = {
  cityId: "cairo",
  name: "القاهرة",
  latitude: 30.0444,
  longitude: 31.2357,
  country: "EG",
  timeZone: "Africa/Cairo",
};

describe("Qibla screen", () => {
  for (const [width, height] of [
    [460, 780],
    [380, 600],
  ]) {
    it(`opens from the main screen and fits ${width}×${height}`, async () => {
      const suffix = width === 460 ? "" : "-small";
      // Wednesday 20 March 2024, morning in Cairo
      await withApp(
        site,
        { width, height, time: Date.parse("2024-03-20T09:00:00+02:00"), settings: { location: CAIRO } },
        async (page) => {
          await page.getByRole("button", { name: "القبلة" }).click();
          await page.locator(".qibla-rose").waitFor();
          assert.equal(await page.locator(".qibla-bearing .value").innerText(), "١٣٦٫١°");
          assert.equal(await page.locator(".qibla-distance b").innerText(), "١٬٢٨٧ كم");
          // the sun stands in the Qibla's direction at 10:19 Cairo time; not opposite today
          assert.equal(await page.locator('[data-kind="toward"] b').innerText(), "١٠:١٩ ص");
          assert.equal(await page.locator('[data-kind="away"] b').innerText(), "لا يحدث اليوم");
          assert.match(await page.locator('[data-kind="overhead"]').innerText(), /٢٧ مايو ٢٠٢٤/);
          assert.deepEqual(await layoutProblems(page), []);
          const body = page.locator(".qibla-page .page-body");
          const [scrollWidth, clientWidth] = await body.evaluate((e) => [e.scrollWidth, e.clientWidth]);
          assert.ok(scrollWidth <= clientWidth, `no horizontal scroll (${scrollWidth} in ${clientWidth})`);
          await shot(page, `qibla${suffix}`);
        },
      );
    });
  }
});
