// Fonts, and the layout at the window's default and smallest sizes: nothing wider than the
// window, no cut text, the main screen without scrolling.
// With SCREENSHOT_DIR set, the screens are also saved there (docs/screenshots holds a set).
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { MAKKAH, builtPage, closeBrowser, openApp, serve, waitFor } from "./harness.mjs";
import { layoutProblems, shot } from "./layout.mjs";

let site;
before(async () => {
  site = await serve(builtPage());
});
after(() => Promise.all([site?.close(), closeBrowser()]));

const SIZES = [
  [460, 780],
  [380, 600],
];

// Makkah, 2024-03-11, one moment in each sky.
const THEMES = [
  ["fajr", "2024-03-11T05:40:00+03:00"],
  ["dhuhr", "2024-03-11T13:00:00+03:00"],
  ["asr", "2024-03-11T16:30:00+03:00"],
  ["maghrib", "2024-03-11T19:00:00+03:00"],
  ["isha", "2024-03-11T22:00:00+03:00"],
];

describe("look", () => {
  it("loads the faces the first screen draws at start, the others with the tabs that draw them", async () => {
    const app = await openApp(site, { settings: { location: MAKKAH } });
    try {
      const loaded = () =>
        app.page.evaluate(async () => {
          await document.fonts.ready;
          return [...document.fonts].filter((f) => f.status === "loaded").map((f) => `${f.family} ${f.weight}`);
        });
      await waitFor(app.page, "the first screen's Kufi faces loaded", () =>
        ["400", "500", "700"].every((w) =>
          [...document.fonts].some((f) => f.family === "Kufi" && f.weight === w && f.status === "loaded"),
        ),
      );
      const faces = await loaded();
      for (const face of ["Kufi 400", "Kufi 500", "Kufi 700"]) {
        assert.ok(faces.includes(face), `${face} in ${faces}`);
      }
      assert.ok(!faces.some((f) => f.startsWith("Naskh")), `no adhkar font before its tab: ${faces}`);
      assert.ok(!faces.some((f) => f.startsWith("KFGQPCHafs")), `no Quran font before its tab: ${faces}`);
      await app.page.locator(".tabbar button", { hasText: "الأذكار" }).click();
      await app.page.locator(".adhkar-list button.row").first().click();
      await app.page.waitForFunction(() =>
        [...document.fonts].some((f) => f.family === "Naskh" && f.status === "loaded"),
      );
      await app.page.locator(".tabbar button", { hasText: "المصحف" }).click();
      await app.page.waitForFunction(() =>
        [...document.fonts].some((f) => f.family === "KFGQPCHafs" && f.status === "loaded"),
      );
      const body = await app.page.evaluate(() => getComputedStyle(document.body).fontFamily);
      assert.match(body, /^Kufi/);
      assert.equal(await app.page.evaluate(() => getComputedStyle(document.body).fontSize), "15px");
    } finally {
      await app.close();
    }
  });

  for (const [width, height] of SIZES) {
    it(`main screen in every sky fits ${width}×${height} without cut text`, async () => {
      for (const [theme, at] of THEMES) {
        const app = await openApp(site, { width, height, time: Date.parse(at), settings: { location: MAKKAH } });
        try {
          const { page } = app;
          assert.equal(await page.locator(".main-screen").getAttribute("data-theme"), theme);
          assert.deepEqual(await layoutProblems(page), [], theme);
          const scroll = await page.locator(".main-scroll").evaluate((e) => [e.scrollHeight, e.clientHeight]);
          assert.ok(scroll[0] <= scroll[1], `${theme}: main screen scrolls (${scroll})`);
          const digits = await page
            .locator(".time-row .time")
            .first()
            .evaluate((e) => getComputedStyle(e).fontVariantNumeric);
          assert.equal(digits, "tabular-nums");
          if (width === 460) await shot(page, `main-${theme}`);
          assert.deepEqual(app.errors, []);
        } finally {
          await app.close();
        }
      }
    });

    it(`other screens fit ${width}×${height} without cut text`, async () => {
      const app = await openApp(site, { width, height, time: Date.parse("2024-03-11T13:00:00+03:00") });
      const suffix = width === 460 ? "" : "-small";
      try {
        const { page } = app;
        assert.deepEqual(await layoutProblems(page), [], "no location");
        await shot(page, `main-no-location${suffix}`);
        await page.locator(".chip").click();
        assert.deepEqual(await layoutProblems(page), [], "city picker");
        await shot(page, `city-picker${suffix}`);
        const search = page.getByPlaceholder("ابحث عن مدينة أو دولة (عربي أو English)");
        await search.fill("Manchestr");
        await page.locator(".empty .suggestion").waitFor();
        assert.deepEqual(await layoutProblems(page), [], "city picker's suggestion");
        await shot(page, `city-picker-suggestion${suffix}`);
        await search.fill("");
        await page.locator('.city-row[data-city="makkah"]').click();
        if (width !== 460) await shot(page, "main-dhuhr-small");
        await page.getByRole("button", { name: "الإعدادات" }).click();
        assert.deepEqual(await layoutProblems(page), [], "settings");
        await shot(page, `settings${suffix}`);
        await page.locator('[data-tab="times"] .page-body').evaluate((e) => (e.scrollTop = e.scrollHeight / 2 - 120));
        await shot(page, `settings-2${suffix}`);
        // the iqama, Friday and Ramadan sections, each at the top of the page
        for (const [title, name] of [
          ["الإقامة", "iqama"],
          ["الجمعة", "friday"],
          ["رمضان", "ramadan"],
        ]) {
          await page.locator("h2.section-title", { hasText: title }).evaluate((e) => e.scrollIntoView());
          await shot(page, `settings-${name}${suffix}`);
        }
        await page.locator("button.row", { hasText: "الحقوق والمصادر" }).click();
        assert.deepEqual(await layoutProblems(page), [], "credits");
        await shot(page, `credits${suffix}`);
        await page.locator(".tabbar button", { hasText: "المصحف" }).click();
        assert.deepEqual(await layoutProblems(page), [], "quran tab");
        assert.deepEqual(app.errors, []);
      } finally {
        await app.close();
      }
    });

    it(`adhkar screens fit ${width}×${height} without cut text`, async () => {
      const app = await openApp(site, { width, height, settings: { location: MAKKAH } });
      const suffix = width === 460 ? "" : "-small";
      // Taps each card as many times as its counter shows (Arabic-Indic digits).
      const finish = (page, selector) =>
        page.locator(selector).evaluateAll((cards) => {
          for (const card of cards) {
            const shown = card.querySelector(".zikr-counter").textContent;
            const n = Number(shown.replace(/[٠-٩]/g, (d) => String(d.charCodeAt(0) - 0x660)));
            for (let i = 0; i < n; i++) card.click();
          }
        });
      try {
        const { page } = app;
        await page.locator(".tabbar button", { hasText: "الأذكار" }).click();
        assert.deepEqual(await layoutProblems(page), [], "adhkar list");
        await shot(page, `adhkar-list${suffix}`);

        await page.locator("button.row", { hasText: "أذكار الصباح" }).click();
        await finish(page, '.zikr-card[data-zikr="kursi"]');
        await page.locator('.zikr-card[data-zikr="ikhlas"]').click();
        assert.equal(await page.locator(".adhkar-count").textContent(), "١ / ٢٥");
        const text = page.locator('.zikr-card[data-zikr="asbahna"] .zikr-text');
        assert.match(await text.evaluate((e) => getComputedStyle(e).fontFamily), /^Naskh/);
        assert.equal(await text.evaluate((e) => getComputedStyle(e).userSelect), "text");
        assert.deepEqual(await layoutProblems(page), [], "morning, part-way");
        await page.locator('[data-tab="azkar"] .page-body').evaluate((e) => (e.scrollTop = 0));
        await shot(page, `adhkar-morning${suffix}`);

        await page.locator('[data-tab="azkar"] .back-btn').click();
        await page.locator("button.row", { hasText: "أذكار بعد الصلاة" }).click();
        await finish(page, ".zikr-card");
        assert.equal(await page.locator(".adhkar-count").textContent(), "١٣ / ١٣");
        assert.equal(await page.locator(".adhkar-closing").textContent(), "تقبّل الله منك ✓");
        assert.deepEqual(await layoutProblems(page), [], "after prayer, finished");
        await page.locator('[data-tab="azkar"] .page-body').evaluate((e) => (e.scrollTop = e.scrollHeight));
        await shot(page, `adhkar-finished${suffix}`);
        assert.deepEqual(app.errors, []);
      } finally {
        await app.close();
      }
    });
  }
});
