// The main screen in a plain browser: no host, the clock set through the browser.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { MAKKAH, builtPage, closeBrowser, serve, withApp } from "./harness.mjs";

let site;
before(async () => {
  site = await serve(builtPage());
});
after(() => Promise.all([site?.close(), closeBrowser()]));

// Makkah, Monday 2024-03-11 (1 Ramadan 1445): fajr 05:17, sunrise 06:33, dhuhr 12:31,
// asr 15:55, maghrib 18:29, isha 20:29 local time (UTC+3).
const DAY_TIMES = ["٥:١٧ ص", "٦:٣٣ ص", "١٢:٣١ م", "٣:٥٥ م", "٦:٢٩ م", "٨:٢٩ م"];
const local = (iso) => Date.parse(`${iso}+03:00`);

const text = async (page, selector) => (await page.locator(selector).innerText()).replace(/\s+/g, " ").trim();

async function rows(page) {
  return page.locator(".time-row").evaluateAll((els) =>
    els.map((e) => ({
      event: e.dataset.event,
      name: e.querySelector(".name").textContent,
      time: e.querySelector(".time").textContent,
      current: e.classList.contains("current"),
    })),
  );
}

describe("main screen", () => {
  it("draws without a host: document, tabs, no-city chip, banner and Makkah's dates", async () => {
    await withApp(site, { time: local("2024-03-11T13:00:00") }, async (page) => {
      assert.equal(await page.title(), "نورافل");
      assert.equal(await page.locator("html").getAttribute("lang"), "ar");
      assert.equal(await page.locator("html").getAttribute("dir"), "rtl");
      assert.deepEqual(await page.locator(".tabbar button").allInnerTexts(), ["المواقيت", "المصحف", "الأذكار"]);
      assert.equal(await page.locator(".tabbar button.on").innerText(), "المواقيت");
      assert.equal(await text(page, ".chip"), "اختر مدينتك");
      assert.equal(await text(page, ".banner-title"), "اختر مدينتك أولاً");
      assert.equal(await text(page, ".banner-text"), "المواقيت والأذان تُحسب من مدينتك، وتعمل بعدها بدون إنترنت.");
      assert.equal(await text(page, ".banner .btn"), "اختيار المدينة");
      assert.equal(await text(page, ".hijri"), "١ رمضان ١٤٤٥ هـ");
      assert.equal(await text(page, ".gregorian"), "الاثنين ١١ مارس ٢٠٢٤");
      assert.equal(await page.locator(".times-card, .next").count(), 0);
      // 13:00 in Makkah is after dhuhr: the sky follows Makkah too
      assert.equal(await page.locator(".main-screen").getAttribute("data-theme"), "dhuhr");
      await page.locator(".banner .btn").click();
      assert.equal(await text(page, '[data-tab="times"] .page-head h1'), "اختيار المدينة");
    });
  });

  it("shows the day's times in the place's zone, the next prayer, countdown and method", async () => {
    await withApp(
      site,
      { time: local("2024-03-11T13:00:00"), settings: { location: MAKKAH }, timezoneId: "America/New_York" },
      async (page) => {
        assert.equal(await text(page, ".chip"), "مكة المكرمة");
        assert.deepEqual(
          (await rows(page)).map((r) => r.time),
          DAY_TIMES,
        );
        assert.equal(await text(page, ".next-label"), "الصلاة القادمة");
        assert.equal(await text(page, ".next-name"), "العصر");
        assert.equal(await text(page, ".next-time"), "٣:٥٥ م");
        assert.equal(await text(page, ".countdown:not(.iftar-countdown)"), "بعد ٠٢:٥٥:٠٠");
        assert.equal(await text(page, ".method-note"), "طريقة الحساب: أم القرى (مكة المكرمة)");
        assert.ok(await page.locator(".sadaqa").isVisible());
        // the pill's border takes the theme's highlight colour (dhuhr: #FFE08A)
        assert.equal(
          await page.locator(".countdown:not(.iftar-countdown)").evaluate((e) => getComputedStyle(e).borderTopColor),
          "rgb(255, 224, 138)",
        );
        // the clock ticks every second
        await page.clock.setFixedTime(local("2024-03-11T13:00:01"));
        await page.locator(".countdown:not(.iftar-countdown)", { hasText: "٠٢:٥٤:٥٩" }).waitFor();
      },
    );
  });

  const CASES = [
    // [what, local time, label, next name, highlighted row, theme, date line]
    [
      "between fajr and sunrise",
      "2024-03-11T05:40:00",
      "الوقت القادم",
      "الشروق",
      "fajr",
      "fajr",
      "الاثنين ١١ مارس ٢٠٢٤",
    ],
    [
      "between sunrise and dhuhr",
      "2024-03-11T07:00:00",
      "الصلاة القادمة",
      "الظهر",
      "sunrise",
      "dhuhr",
      "الاثنين ١١ مارس ٢٠٢٤",
    ],
    [
      "at the very minute of dhuhr",
      "2024-03-11T12:31:00",
      "الصلاة القادمة",
      "العصر",
      "dhuhr",
      "dhuhr",
      "الاثنين ١١ مارس ٢٠٢٤",
    ],
    [
      "before midnight, after isha",
      "2024-03-10T23:50:00",
      "الصلاة القادمة",
      "الفجر",
      "isha",
      "isha",
      "الأحد ١٠ مارس ٢٠٢٤",
    ],
    [
      "just after midnight, before fajr",
      "2024-03-11T00:30:00",
      "الصلاة القادمة",
      "الفجر",
      null,
      "isha",
      "الاثنين ١١ مارس ٢٠٢٤",
    ],
  ];
  for (const [what, at, label, name, row, theme, dateLine] of CASES) {
    it(`${what}: label, next name, current row and sky`, async () => {
      await withApp(site, { time: local(at), settings: { location: MAKKAH } }, async (page) => {
        assert.equal(await text(page, ".next-label"), label);
        assert.equal(await text(page, ".next-name"), name);
        const current = (await rows(page)).filter((r) => r.current).map((r) => r.event);
        assert.deepEqual(current, row ? [row] : []);
        assert.equal(await page.locator(".main-screen").getAttribute("data-theme"), theme);
        assert.equal(await text(page, ".gregorian"), dateLine);
      });
    });
  }

  it("names Friday's dhuhr الجمعة in the list and as the next prayer, and not on Thursday", async () => {
    const names = async (page) => ({
      next: await text(page, ".next-name"),
      dhuhrRow: (await rows(page)).find((r) => r.event === "dhuhr").name,
    });
    await withApp(site, { time: local("2024-03-15T09:00:00"), settings: { location: MAKKAH } }, async (page) => {
      assert.deepEqual(await names(page), { next: "الجمعة", dhuhrRow: "الجمعة" });
    });
    await withApp(site, { time: local("2024-03-14T09:00:00"), settings: { location: MAKKAH } }, async (page) => {
      assert.deepEqual(await names(page), { next: "الظهر", dhuhrRow: "الظهر" });
      // Thursday after isha: the next event is Friday's fajr
      await page.clock.setFixedTime(local("2024-03-14T22:00:00"));
      await page.locator(".next-name", { hasText: "الفجر" }).waitFor();
      assert.equal(await text(page, ".next-time"), "٥:١٣ ص");
    });
  });

  it("lays a picture under the sky with its credit, or only the sky when pictures are off", async () => {
    await withApp(site, { time: local("2024-03-11T13:00:00"), settings: { location: MAKKAH } }, async (page) => {
      assert.equal(await page.locator(".main-screen").getAttribute("data-photo"), "own-04");
      assert.equal(await text(page, ".photo-credit"), "مسجد في ضحى النهار · تصوير: نورافل");
      assert.match(
        await page
          .locator(".sky-layer")
          .last()
          .evaluate((e) => e.style.background),
        /own-04.*\.svg/,
      );
      assert.equal(await page.locator(".times-card.over-photo").count(), 1);
      // crossing into asr changes the sky with a 0.6 s fade
      await page.clock.setFixedTime(local("2024-03-11T15:56:00"));
      await page.locator('.main-screen[data-theme="asr"]').waitFor();
      assert.equal(await page.locator(".main-screen").getAttribute("data-photo"), "own-06");
      const fade = await page
        .locator(".sky-layer")
        .last()
        .evaluate((e) => getComputedStyle(e).animationDuration);
      assert.equal(fade, "0.6s");
      await page.locator(".photo-credit").click();
      assert.equal(await text(page, '[data-tab="times"] .page-head h1'), "الحقوق والمصادر");
    });
    await withApp(
      site,
      { time: local("2024-03-11T13:00:00"), settings: { location: MAKKAH, showPhotos: false } },
      async (page) => {
        assert.equal(await page.locator(".main-screen").getAttribute("data-photo"), "");
        assert.equal(await page.locator(".photo-credit").count(), 0);
        assert.equal(await page.locator(".times-card.over-photo").count(), 0);
        const bg = await page
          .locator(".sky-layer")
          .last()
          .evaluate((e) => e.style.background);
        assert.doesNotMatch(bg, /url\(/);
        assert.match(bg, /linear-gradient/);
      },
    );
  });
});

describe("shell", () => {
  it("keeps each tab's page while another tab is shown", async () => {
    await withApp(site, { time: local("2024-03-11T13:00:00"), settings: { location: MAKKAH } }, async (page) => {
      await page.getByRole("button", { name: "الإعدادات" }).click();
      assert.equal(await text(page, '[data-tab="times"] .page-head h1'), "الإعدادات");
      await page.locator(".tabbar button", { hasText: "المصحف" }).click();
      assert.equal(await page.locator('[data-tab="times"]').isVisible(), false);
      assert.equal(await page.locator('[data-tab="times"]').evaluate((e) => e.getBoundingClientRect().height), 0);
      assert.equal(await text(page, '[data-tab="quran"] .page-head h1'), "المصحف الشريف");
      await page.locator(".tabbar button", { hasText: "الأذكار" }).click();
      assert.equal(await text(page, '[data-tab="azkar"] .page-head h1'), "الأذكار");
      await page.locator(".tabbar button", { hasText: "المواقيت" }).click();
      assert.equal(await text(page, '[data-tab="times"] .page-head h1'), "الإعدادات");
      // back returns to the main screen
      await page.locator(".back-btn").click();
      assert.equal(await text(page, ".next-name"), "العصر");
    });
  });

  it("shows no adhan overlay without a host, also when Esc is pressed", async () => {
    await withApp(site, { time: local("2024-03-11T13:00:00"), settings: { location: MAKKAH } }, async (page) => {
      await page.keyboard.press("Escape");
      assert.equal(await page.locator('[role="alertdialog"]').count(), 0);
      assert.equal(await text(page, ".next-name"), "العصر");
    });
  });
});
