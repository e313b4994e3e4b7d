// The month's timetable in Chromium: opened from the main screen, the same times as the
// main screen, months by keyboard, and its layout at both window sizes.
// With SCREENSHOT_DIR set, the screens are also saved there.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { after, before, describe, it } from "node:test";
import { MAKKAH, builtPage, closeBrowser, serve, withApp } from "./harness.mjs";
import { layoutProblems, shot } from "./layout.mjs";

let site;
before(async () => {
  site = await serve(builtPage());
});
after(() => Promise.all([site?.close(), closeBrowser()]));

const LONDON = {
  cityId: "london",
  name: "لندن",
  latitude: 51.5074,
  longitude: -0.1278,
  country: "GB",
  timeZone: "Europe/London",
};

const title = (page) => page.locator(".month-title").innerText();
const mainTimes = (page) => page.locator(".time-row .time").allInnerTexts();
const rowTimes = (page, date) =>
  page
    .locator(`tbody tr[data-date="${date}"] td`)
    .evaluateAll((tds) => tds.map((td) => td.textContent.replace(/\s+/g, " ").trim()));

describe("month timetable", () => {
  it("opens from the head's button and the dates, with the main screen's own times", async () => {
    // Sunday 31 March 2024, the day London's clocks go forward; the machine is in Tokyo
    await withApp(
      site,
      {
        time: Date.parse("2024-03-31T12:00:00Z"),
        settings: { location: LONDON, clock: "24h" },
        timezoneId: "Asia/Tokyo",
      },
      async (page) => {
        const today = await mainTimes(page);
        assert.equal(today.length, 6);
        await page.getByRole("button", { name: "جدول الشهر" }).first().click();
        await page.locator(".month-table").waitFor();
        assert.equal(await title(page), "مارس ٢٠٢٤");
        assert.equal(await page.locator("tbody tr[data-date]").count(), 31);
        assert.equal(await page.locator("tr.today").getAttribute("data-date"), "2024-03-31");
        // every time of the day as the main screen shows it: after the change, in summer time
        assert.deepEqual(await rowTimes(page, "2024-03-31"), today);
        // the head names the place, the method and the madhab
        assert.equal(await page.locator(".month-city").innerText(), "لندن");
        assert.match(await page.locator(".month-method").innerText(), /العصر: الجمهور$/);

        // arrows go forward to the left in this right-to-left page; Home comes back
        await page.keyboard.press("ArrowLeft");
        await page.locator(".month-title", { hasText: "أبريل ٢٠٢٤" }).waitFor();
        assert.equal(await page.locator("tbody tr[data-date]").count(), 30);
        await page.keyboard.press("ArrowRight");
        await page.keyboard.press("ArrowRight");
        await page.locator(".month-title", { hasText: "فبراير ٢٠٢٤" }).waitFor();
        assert.equal(await page.locator("tbody tr[data-date]").count(), 29);
        await page.keyboard.press("Home");
        await page.locator(".month-title", { hasText: "مارس ٢٠٢٤" }).waitFor();

        // back, then in again through the dates
        await page.locator(".back-btn").click();
        await page.locator(".main-screen .dates").click();
        await page.locator(".month-table").waitFor();
        assert.equal(await page.locator("tr.today").getAttribute("data-date"), "2024-03-31");
      },
    );
  });

  it("shows duha and the night's times on the main screen and in the month when the setting is on", async () => {
    // Makkah, Monday 11 March 2024: sunrise 6:33, maghrib 18:29; fajr on the 12th 5:16
    await withApp(
      site,
      {
        time: Date.parse("2024-03-11T13:00:00+03:00"),
        settings: { location: MAKKAH, night: { show: true, duhaMinutes: 15 } },
      },
      async (page) => {
        const events = await page
          .locator(".times-card .time-row")
          .evaluateAll((rows) => rows.map((r) => r.dataset.event));
        assert.deepEqual(events, ["fajr", "sunrise", "duha", "dhuhr", "asr", "maghrib", "isha", "middle", "lastThird"]);
        const time = (event) => page.locator(`.time-row[data-event="${event}"] .time`).innerText();
        assert.equal(await time("duha"), "٦:٤٨ ص");
        // 18:29 → 05:16 is 10 h 47 min: the middle at 23:52:30 (to the minute 23:53), the last third from 01:40
        assert.equal(await time("middle"), "١١:٥٣ م");
        assert.equal(await time("lastThird"), "١:٤٠ ص");
        await shot(page, "main-night");
        await page.getByRole("button", { name: "جدول الشهر" }).click();
        const line = page.locator('tr[data-date="2024-03-11"] + tr.night-line');
        await line.waitFor();
        assert.equal(
          (await line.innerText()).replace(/\s+/g, " ").trim(),
          "الضحى ٦:٤٨ ص · منتصف الليل ١١:٥٣ م · الثلث الأخير ١:٤٠ ص",
        );
        await shot(page, "month-night");
      },
    );
  });

  for (const [width, height] of [
    [460, 780],
    [380, 600],
  ]) {
    it(`fits ${width}×${height} in civil and Hijri months, scrolling only down`, async () => {
      const suffix = width === 460 ? "" : "-small";
      await withApp(
        site,
        { width, height, time: Date.parse("2024-03-11T13:00:00+03:00"), settings: { location: MAKKAH } },
        async (page) => {
          await page.locator(".main-screen .dates").click();
          await page.locator(".month-table").waitFor();
          assert.deepEqual(await layoutProblems(page), [], "civil month");
          const body = page.locator(".month-page .page-body");
          const sizes = await body.evaluate((e) => [e.scrollWidth, e.clientWidth, e.scrollHeight, e.clientHeight]);
          assert.ok(sizes[0] <= sizes[1], `no horizontal scroll (${sizes[0]} in ${sizes[1]})`);
          assert.ok(sizes[2] > sizes[3], "the month scrolls down");
          // today's row is in view when the month opens
          assert.ok(await page.locator("tr.today").isVisible());
          await shot(page, `month-civil${suffix}`);

          await page.getByRole("radio", { name: "هجري" }).click();
          await page.locator(".month-title", { hasText: "رمضان ١٤٤٥ هـ" }).waitFor();
          assert.equal(await page.locator("tbody tr[data-date]").count(), 30);
          assert.equal(await page.locator("tbody tr[data-date]").first().getAttribute("data-date"), "2024-03-11");
          assert.equal(await page.locator("tbody tr[data-date]").last().getAttribute("data-date"), "2024-04-09");
          assert.deepEqual(await layoutProblems(page), [], "Hijri month");
          await shot(page, `month-hijri${suffix}`);
        },
      );
    });
  }

  for (const [width, height] of [
    [460, 780],
    [380, 600],
  ]) {
    it(`offers the export sheet at ${width}×${height} and downloads the chosen file outside the app`, async () => {
      const suffix = width === 460 ? "" : "-small";
      await withApp(
        site,
        { width, height, time: Date.parse("2024-03-11T13:00:00+03:00"), settings: { location: MAKKAH } },
        async (page) => {
          await page.locator(".main-screen .dates").click();
          await page.locator(".month-table").waitFor();
          await page.getByRole("button", { name: "تصدير" }).click();
          const sheet = page.getByRole("dialog", { name: "تصدير المواقيت" });
          await sheet.waitFor();
          await page.locator(".export-reminder select").selectOption("10");
          assert.deepEqual(await layoutProblems(page), [], "export sheet");
          const box = await sheet.boundingBox();
          assert.ok(box.y >= 0 && box.y + box.height <= height, `the sheet fits the window (${box.y}+${box.height})`);
          await shot(page, `month-export${suffix}`);

          await sheet.getByRole("radio", { name: "جدول بيانات" }).click();
          const [download] = await Promise.all([
            page.waitForEvent("download"),
            sheet.getByRole("button", { name: "حفظ…" }).click(),
          ]);
          assert.equal(download.suggestedFilename(), `مواقيت الصلاة - ${MAKKAH.name} - مارس 2024.csv`);
          const text = await readFile(await download.path(), "utf8");
          assert.equal(text.charCodeAt(0), 0xfeff);
          assert.equal(text.trimEnd().split("\r\n").length, 1 + 31);
          await page.getByText(`حُفظ الملف «مواقيت الصلاة - ${MAKKAH.name} - مارس 2024.csv».`).waitFor();
          await page.keyboard.press("Escape");
          await sheet.waitFor({ state: "detached" });
        },
      );
    });
  }
});
