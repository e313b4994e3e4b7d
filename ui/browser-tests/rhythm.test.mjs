// The main screen through the day's rhythm: the fast and its countdown to iftar, the evening
// with the Hijri day from maghrib, and the iqama after an adhan with the next adhan muted,
// at the default and the smallest window. With SCREENSHOT_DIR set, each is saved there.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { MAKKAH, builtPage, closeBrowser, openApp, serve } from "./harness.mjs";
import { layoutProblems, shot } from "./layout.mjs";

let site;
before(async () => {
  site = await serve(builtPage());
});
after(() => Promise.all([site?.close(), closeBrowser()]));

const SIZES = [
  [460, 780, ""],
  [380, 600, "-small"],
];
const IQAMA = { fajr: 20, dhuhr: 15, asr: 15, maghrib: 5, isha: 15 };
// Makkah, 2024-03-11 (1 Ramadan 1445): maghrib at 18:29; its adhan's alarm id is 316691.
const MAGHRIB = Date.parse("2024-03-11T18:29:00+03:00");

const SCENES = [
  {
    name: "main-ramadan-fast",
    time: "2024-03-11T16:30:00+03:00",
    settings: { location: MAKKAH },
    async check(page) {
      assert.match(await page.locator(".iftar-countdown").innerText(), /^الإفطار بعد\s*[٠-٩]{2}:[٠-٩]{2}:[٠-٩]{2}$/);
      assert.equal((await page.locator(".imsak-time").innerText()).replace(/\s+/g, " "), "الإمساك ٥:٠٧ ص");
    },
  },
  {
    name: "main-ramadan-evening",
    time: "2024-03-11T19:00:00+03:00",
    settings: { location: MAKKAH, hijriFromMaghrib: true },
    async check(page) {
      assert.equal(await page.locator(".iftar-countdown").count(), 0);
      assert.equal(await page.locator(".hijri").innerText(), "٢ رمضان ١٤٤٥ هـ");
    },
  },
  {
    name: "main-iqama",
    time: "2024-03-11T16:02:00+03:00",
    settings: { location: MAKKAH, alerts: { iqama: IQAMA, mutedAdhan: { id: 316691, at: MAGHRIB } } },
    async check(page) {
      assert.match((await page.locator(".next .countdown").innerText()).replace(/\s+/g, " "), /^الإقامة بعد [٠-٩]+ د$/);
      assert.equal(await page.locator(".next-name").innerText(), "العصر");
      assert.equal(await page.locator(".time-row .iqama-time").count(), 5);
      assert.equal(await page.locator(".mute-btn").innerText(), "الأذان القادم مكتوم");
    },
  },
];

describe("main screen through the day", () => {
  for (const [width, height, suffix] of SIZES) {
    it(`fits ${width}×${height} in the fast, the evening and the iqama's wait`, async () => {
      for (const scene of SCENES) {
        const app = await openApp(site, { width, height, time: Date.parse(scene.time), settings: scene.settings });
        try {
          const { page } = app;
          await scene.check(page);
          assert.deepEqual(await layoutProblems(page), [], scene.name);
          const scroll = await page.locator(".main-scroll").evaluate((e) => [e.scrollHeight, e.clientHeight]);
          assert.ok(scroll[0] <= scroll[1], `${scene.name}: main screen scrolls (${scroll})`);
          await shot(page, `${scene.name}${suffix}`);
          assert.deepEqual(app.errors, []);
        } finally {
          await app.close();
        }
      }
    });
  }
});
