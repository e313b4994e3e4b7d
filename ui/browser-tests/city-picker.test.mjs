// Choosing a city: search, the stored location, and the times in the city's own zone.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { MAKKAH, builtPage, serve, storedSettings, withApp } from "./harness.mjs";

let site;
before(async () => {
  site = await serve(builtPage());
});
after(() => site?.close());

const PLACEHOLDER = "ابحث عن مدينة أو دولة (عربي أو English)";

async function openPicker(page) {
  await page.locator(".chip").click();
  await page.locator(".city-picker").waitFor();
}

const minutesOf = (hhmm) => {
  const [h, m] = hhmm.split(":").map(Number);
  return h * 60 + m;
};

describe("city picker", () => {
  it("focuses the search, filters as the text changes and says when nothing matches", async () => {
    await withApp(site, {}, async (page) => {
      await openPicker(page);
      assert.equal(await page.locator('[data-tab="times"] .page-head h1').innerText(), "اختيار المدينة");
      const field = page.getByPlaceholder(PLACEHOLDER);
      assert.equal(await field.evaluate((e) => e === document.activeElement), true);
      const all = await page.locator(".city-row").count();
      assert.equal(all, 163);
      assert.deepEqual(
        await page.locator(".city-row .city-name").evaluateAll((els) => els.slice(0, 3).map((e) => e.textContent)),
        ["مكة المكرمة", "المدينة المنورة", "الرياض"],
      );
      await field.fill("jakarta");
      assert.deepEqual(await page.locator(".city-row .city-name").allInnerTexts(), ["جاكرتا"]);
      assert.equal(await page.locator(".city-row .small").innerText(), "إندونيسيا");
      await field.fill("qqqzzz");
      assert.equal(await page.locator(".city-row").count(), 0);
      assert.equal(await page.locator(".empty").innerText(), "لا توجد نتائج");
      await field.fill("");
      assert.equal(await page.locator(".city-row").count(), all);
    });
  });

  it("writes the chosen city as the location and shows Makkah's times in Makkah's zone", async () => {
    // The machine is in New York; the times must still be Makkah's clock times.
    await withApp(site, { time: Date.parse("2024-03-11T10:00:00Z"), timezoneId: "America/New_York" }, async (page) => {
      await openPicker(page);
      await page.getByPlaceholder(PLACEHOLDER).fill("مكة");
      await page.locator('.city-row[data-city="makkah"]').click();
      assert.equal(await page.locator(".city-picker").count(), 0);
      assert.deepEqual((await storedSettings(page)).location, MAKKAH);
      assert.equal(await page.locator(".chip").innerText(), "مكة المكرمة");
      assert.deepEqual(await page.locator(".time-row .time").allInnerTexts(), [
        "٥:١٧ ص",
        "٦:٣٣ ص",
        "١٢:٣١ م",
        "٣:٥٥ م",
        "٦:٢٩ م",
        "٨:٢٩ م",
      ]);
      // the chosen city carries the check mark, and choosing it again writes it again
      await openPicker(page);
      assert.deepEqual(
        await page.locator(".city-row:has(svg[data-icon=check])").evaluateAll((els) => els.map((e) => e.dataset.city)),
        ["makkah"],
      );
      await page.evaluate(() => localStorage.removeItem("noravel-desktop-settings"));
      await page.locator('.city-row[data-city="makkah"]').click();
      assert.equal((await storedSettings(page)).location.cityId, "makkah");
      assert.equal(await page.locator(".main-screen").count(), 1);
    });
  });

  it("shows a far city's times on its own clock, and dates of its own day", async () => {
    // 2024-03-11 18:30 UTC is still the 11th in New York but already the 12th in Jakarta (UTC+7).
    await withApp(site, 
      {
        time: Date.parse("2024-03-11T18:30:00Z"),
        timezoneId: "America/New_York",
        settings: { clock: "24h", numerals: "latn" },
      },
      async (page) => {
        await openPicker(page);
        await page.getByPlaceholder(PLACEHOLDER).fill("Jakarta");
        await page.locator('.city-row[data-city="jakarta"]').click();
        const times = Object.fromEntries(
          await page
            .locator(".time-row")
            .evaluateAll((els) => els.map((e) => [e.dataset.event, e.querySelector(".time").textContent])),
        );
        // Jakarta sits near the equator at 106.8° E: solar noon is close to 12:00 local time.
        assert.ok(Math.abs(minutesOf(times.dhuhr) - 12 * 60) < 20, times.dhuhr);
        assert.ok(minutesOf(times.fajr) > 4 * 60 && minutesOf(times.fajr) < 5 * 60, times.fajr);
        assert.ok(minutesOf(times.maghrib) > 17 * 60 + 45 && minutesOf(times.maghrib) < 18 * 60 + 30, times.maghrib);
        assert.equal(await page.locator(".gregorian").innerText(), "الثلاثاء 12 مارس 2024");
        assert.equal(await page.locator(".method-note").innerText(), "طريقة الحساب: سنغافورة وماليزيا وإندونيسيا");
        // 01:30 local: after isha, before fajr
        assert.equal(await page.locator(".next-name").innerText(), "الفجر");
        assert.equal(await page.locator(".time-row.current").count(), 0);
      },
    );
  });
});
