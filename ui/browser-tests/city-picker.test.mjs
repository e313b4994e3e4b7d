// Choosing a city: search, the stored location, and the times in the city's own zone.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { MAKKAH, builtPage, closeBrowser, serve, storedSettings, withApp } from "./harness.mjs";

let site;
before(async () => {
  site = await serve(builtPage());
});
after(() => Promise.all([site?.close(), closeBrowser()]));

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
      // the world's towns are searched too before the picker says nothing matches
      await page.locator(".empty", { hasText: "لا توجد نتائج" }).waitFor();
      assert.equal(await page.locator(".city-row").count(), 0);
      await field.fill("");
      assert.equal(await page.locator(".city-row").count(), all);
    });
  });

  it("offers the nearest name for a misspelt query, and searches it when chosen", async () => {
    await withApp(site, {}, async (page) => {
      await openPicker(page);
      const field = page.getByPlaceholder(PLACEHOLDER);
      for (const [typed, offered, city] of [
        ["Manchestr", "Manchester", "manchester"],
        ["مانشيستر", "مانشستر", "manchester"],
      ]) {
        await field.fill(typed);
        const suggestion = page.locator(".empty .suggestion", { hasText: offered });
        await suggestion.waitFor();
        assert.equal(await suggestion.innerText(), `هل تقصد: ${offered}؟`);
        assert.equal(await page.locator(".empty").innerText(), `لا توجد نتائج\nهل تقصد: ${offered}؟`);
        await suggestion.click();
        await page.locator(`.city-row[data-city="${city}"]`).waitFor();
        assert.equal(await field.inputValue(), offered);
        assert.equal(await field.evaluate((e) => e === document.activeElement), true);
      }
      // a query far from every name offers nothing
      await field.fill("qqqzzz");
      await page.locator(".empty", { hasText: "لا توجد نتائج" }).waitFor();
      assert.equal(await page.locator(".empty .suggestion").count(), 0);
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
    await withApp(
      site,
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

// Requests for the gazetteer's chunk and for the extra time zones' chunk.
const GAZETTEER = /gazetteerData-[^/]*\.js$/;
const MORE_ZONES = /tzdata-extra-[^/]*\.js$/;

/** Reloads the page with a stand-in host that records the schedules it is sent; returns the request log. */
async function reloadWithHost(page) {
  await page.addInitScript(() => {
    window.__schedules = [];
    window.__NORAVEL__ = {
      invoke: async (command, args) => {
        if (command === "set_schedule") window.__schedules.push(args.alarms);
        return command === "set_schedule" ? args.alarms.length : null;
      },
      plugin: async () => null,
      listen: () => () => {},
      ready: () => {},
    };
  });
  const requests = [];
  page.on("request", (r) => requests.push(new URL(r.url()).pathname));
  await page.reload();
  await page.locator(".shell").waitFor();
  return requests;
}

describe("towns beyond the catalogue", () => {
  it("loads the gazetteer only when a query needs it, and stores a town like a catalogue city", async () => {
    await withApp(site, {}, async (page) => {
      const requests = await reloadWithHost(page);
      await page.locator(".main-screen").waitFor();
      await openPicker(page);
      assert.equal(await page.locator(".city-row").count(), 163);
      assert.deepEqual(
        requests.filter((p) => GAZETTEER.test(p) || MORE_ZONES.test(p)),
        [],
      );
      await page.getByPlaceholder(PLACEHOLDER).fill("Leeds");
      const leeds = page.locator('.city-row[data-city="gn-2644688"]');
      await leeds.waitFor();
      assert.equal(await leeds.locator(".city-name").innerText(), "ليدز");
      assert.equal(await leeds.locator(".small").innerText(), "England، المملكة المتحدة");
      assert.equal(requests.filter((p) => GAZETTEER.test(p)).length, 1);
      await leeds.click();
      assert.deepEqual((await storedSettings(page)).location, {
        cityId: "gn-2644688",
        name: "ليدز",
        latitude: 53.7965,
        longitude: -1.5478,
        country: "GB",
        timeZone: "Europe/London",
      });
      assert.equal(await page.locator(".chip").innerText(), "ليدز");
    });
  });

  it("keeps a far town after a restart: its zone's rules load first, its times drive the alarms", async () => {
    const time = Date.parse("2024-03-11T00:30:00Z");
    await withApp(
      site,
      { time, timezoneId: "America/New_York", settings: { clock: "24h", numerals: "latn" } },
      async (page) => {
        await openPicker(page);
        await page.getByPlaceholder(PLACEHOLDER).fill("Tokyo");
        await page.locator('.city-row[data-city="gn-1850147"]').click();
        const requests = await reloadWithHost(page);
        assert.equal((await storedSettings(page)).location.timeZone, "Asia/Tokyo");
        assert.equal(await page.locator(".chip").innerText(), "توكيو");
        // Tokyo (139.7° E) keeps UTC+9: solar noon is near 11:40 on its clock
        const dhuhr = await page.locator('.time-row[data-event="dhuhr"] .time').innerText();
        assert.ok(Math.abs(minutesOf(dhuhr) - (11 * 60 + 40)) < 15, dhuhr);
        assert.equal(requests.filter((p) => MORE_ZONES.test(p)).length, 1);
        assert.deepEqual(
          requests.filter((p) => GAZETTEER.test(p)),
          [],
        );
        await page.waitForFunction(() => window.__schedules.length > 0);
        const alarms = await page.evaluate(() => window.__schedules.at(-1));
        const adhan = alarms.find((a) => a.event === "dhuhr");
        assert.ok(adhan, JSON.stringify(alarms.slice(0, 3)));
        const utc = new Date(adhan.triggerAt);
        assert.ok(Math.abs(utc.getUTCHours() * 60 + utc.getUTCMinutes() - (2 * 60 + 40)) < 15, utc.toISOString());
      },
    );
  });

  it("saves a place of one's own only when its fields are valid, with the nearest town's zone", async () => {
    await withApp(site, {}, async (page) => {
      await openPicker(page);
      await page.getByRole("button", { name: "مكان غير موجود؟ أدخل إحداثياته" }).click();
      const form = page.locator(".own-place");
      await form.locator('input[name="name"]').fill("بيتنا");
      await form.locator('input[name="latitude"]').fill("91");
      await form.locator('input[name="longitude"]').fill("abc");
      await form.getByRole("button", { name: "حفظ المكان" }).click();
      assert.deepEqual(await form.locator(".own-error").allInnerTexts(), [
        "خط العرض بين −90 و90 درجة.",
        "خط الطول رقم بالدرجات، مثل -1.25.",
        "اختر منطقة زمنية من القائمة.",
      ]);
      // the zone list is loaded and shows no zone as chosen
      const zoneList = form.locator('select[name="timeZone"]');
      await page.waitForFunction(
        () => document.querySelector('.own-place select[name="timeZone"]').options.length > 100,
      );
      assert.deepEqual(
        await zoneList.evaluate((s) => [...s.options].filter((o) => o.selected && !o.hidden).map((o) => o.value)),
        [],
      );
      assert.equal((await storedSettings(page))?.location ?? null, null);
      await form.locator('input[name="latitude"]').fill("51.8");
      await form.locator('input[name="longitude"]').fill("−1.25");
      await page.waitForFunction(
        () => document.querySelector('.own-place select[name="timeZone"]').value === "Europe/London",
      );
      assert.equal(await form.locator(".own-error").count(), 0);
      await form.getByRole("button", { name: "حفظ المكان" }).click();
      assert.deepEqual((await storedSettings(page)).location, {
        cityId: "own",
        name: "بيتنا",
        latitude: 51.8,
        longitude: -1.25,
        country: "GB",
        timeZone: "Europe/London",
      });
      assert.equal(await page.locator(".chip").innerText(), "بيتنا");
    });
  });
});
