// The settings screen writes the store at once, and what it writes survives a reload.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { MAKKAH, builtPage, closeBrowser, openApp, serve, storedSettings, waitFor } from "./harness.mjs";

let site;
before(async () => {
  site = await serve(builtPage());
});
after(() => Promise.all([site?.close(), closeBrowser()]));

async function withSettings(options, body) {
  const app = await openApp(site, { time: Date.parse("2024-03-11T10:00:00Z"), ...options });
  try {
    await app.page.getByRole("button", { name: "الإعدادات" }).click();
    await app.page.locator(".settings").waitFor();
    await body(app.page);
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
}

const row = (page, label) => page.locator(".row", { has: page.locator(".row-label", { hasText: label }) }).first();
const checkbox = (page, label) => page.locator("label.row", { hasText: label }).locator("input[type=checkbox]");
const stepper = (page, label) => page.getByRole("group", { name: label, exact: true });

// Each control, how to work it, and where its value lands in the stored record.
const CONTROLS = [
  ["alerts switch", (p) => checkbox(p, "تفعيل التنبيهات").uncheck(), (s) => s.alerts.enabled, false],
  [
    "fajr mode",
    (p) => p.locator('select[data-prayer="fajr"][data-field="mode"]').selectOption("short"),
    (s) => s.alerts.prayers.fajr,
    { mode: "short", reminderMinutes: 10 },
  ],
  [
    "dhuhr reminder",
    (p) => p.locator('select[data-prayer="dhuhr"][data-field="reminder"]').selectOption("15"),
    (s) => s.alerts.prayers.dhuhr,
    { mode: "adhan", reminderMinutes: 15 },
  ],
  ["sunrise notice", (p) => checkbox(p, "إشعار عند الشروق").check(), (s) => s.alerts.sunrise, true],
  ["morning adhkar", (p) => checkbox(p, "أذكار الصباح بعد الفجر").check(), (s) => s.alerts.azkarMorning, true],
  ["evening adhkar", (p) => checkbox(p, "أذكار المساء بعد العصر").check(), (s) => s.alerts.azkarEvening, true],
  [
    "fajr sound",
    (p) => p.getByRole("combobox", { name: "صوت أذان الفجر" }).selectOption("bundled:nabawi"),
    (s) => s.alerts.fajrSound,
    { kind: "bundled", id: "nabawi", name: "أذان مناجاة" },
  ],
  ["volume", (p) => p.getByRole("slider", { name: "مستوى الصوت" }).fill("0.5"), (s) => s.volume, 0.5],
  ["start at login", (p) => checkbox(p, "التشغيل تلقائياً").uncheck(), (s) => s.autostart, false],
  ["window on adhan", (p) => checkbox(p, "إظهار النافذة عند الأذان").uncheck(), (s) => s.showWindowOnAdhan, false],
  [
    "method",
    (p) => p.getByRole("combobox", { name: "طريقة الحساب" }).selectOption("egyptian"),
    (s) => s.calc.method,
    "egyptian",
  ],
  [
    "madhab",
    (p) => p.getByRole("combobox", { name: "مذهب العصر" }).selectOption("hanafi"),
    (s) => s.calc.madhab,
    "hanafi",
  ],
  [
    "ramadan isha",
    (p) => checkbox(p, "العشاء ١٢٠ دقيقة في رمضان").uncheck(),
    (s) => s.calc.ramadanIshaExtension,
    false,
  ],
  [
    "isha adjustment",
    (p) => stepper(p, "تعديل العشاء").getByRole("button", { name: "زيادة" }).click(),
    (s) => s.calc.adjustments,
    { fajr: 0, sunrise: 0, dhuhr: 0, asr: 0, maghrib: 0, isha: 1 },
  ],
  [
    "hijri adjustment",
    (p) => stepper(p, "تعديل التاريخ الهجري").getByRole("button", { name: "إنقاص" }).click(),
    (s) => s.hijriAdjustment,
    -1,
  ],
  ["numerals", (p) => p.getByRole("combobox", { name: "الأرقام" }).selectOption("latn"), (s) => s.numerals, "latn"],
  ["clock", (p) => p.getByRole("combobox", { name: "نظام الساعة" }).selectOption("24h"), (s) => s.clock, "24h"],
  ["pictures", (p) => checkbox(p, "صور المساجد في الخلفية").uncheck(), (s) => s.showPhotos, false],
];

describe("settings screen", () => {
  it("writes every control to the store at once, keeps the rest, and shows the same after a reload", async () => {
    // fajr starts with a reminder so changing its mode must keep it
    const seeded = {
      location: MAKKAH,
      alerts: { prayers: { fajr: { mode: "adhan", reminderMinutes: 10 } } },
      futureField: "kept",
    };
    await withSettings({ settings: seeded }, async (page) => {
      for (const [name, act, pick, expected] of CONTROLS) {
        await act(page);
        assert.deepEqual(pick(await storedSettings(page)), expected, name);
      }
      const before = await storedSettings(page);
      assert.equal(before.futureField, "kept");
      assert.deepEqual(before.alerts.prayers.asr, { mode: "adhan", reminderMinutes: 0 });
      assert.equal(before.alerts.shortSound, null);
      assert.deepEqual(before.location, MAKKAH);

      await page.reload();
      await page.getByRole("button", { name: "الإعدادات" }).click();
      assert.deepEqual(await storedSettings(page), before);
      assert.equal(await checkbox(page, "تفعيل التنبيهات").isChecked(), false);
      assert.equal(await page.locator('select[data-prayer="fajr"][data-field="mode"]').inputValue(), "short");
      assert.equal(await page.locator('select[data-prayer="fajr"][data-field="reminder"]').inputValue(), "10");
      assert.equal(await page.locator('select[data-prayer="dhuhr"][data-field="reminder"]').inputValue(), "15");
      assert.equal(await page.getByRole("slider", { name: "مستوى الصوت" }).inputValue(), "0.5");
      assert.equal(await page.getByRole("combobox", { name: "طريقة الحساب" }).inputValue(), "egyptian");
      assert.equal(await page.getByRole("combobox", { name: "مذهب العصر" }).inputValue(), "hanafi");
      assert.equal(await stepper(page, "تعديل العشاء").locator(".value").innerText(), "+1 د");
      assert.equal(await stepper(page, "تعديل التاريخ الهجري").locator(".value").innerText(), "\u22121 يوم");
      assert.equal(await page.getByRole("combobox", { name: "نظام الساعة" }).inputValue(), "24h");
      assert.equal(await checkbox(page, "صور المساجد في الخلفية").isChecked(), false);
    });
  });

  it("stops steppers at their limits and reads zero, plus and minus values", async () => {
    const settings = { calc: { adjustments: { fajr: 30, maghrib: -30 } }, hijriAdjustment: 2 };
    await withSettings({ settings }, async (page) => {
      const CASES = [
        // [stepper, value shown, + enabled, − enabled]
        ["تعديل الفجر", "+٣٠ د", false, true],
        ["تعديل المغرب", "\u2212٣٠ د", true, false],
        ["تعديل الظهر", "٠", true, true],
        ["تعديل التاريخ الهجري", "+٢ يوم", false, true],
      ];
      for (const [label, value, plus, minus] of CASES) {
        const s = stepper(page, label);
        assert.equal(await s.locator(".value").innerText(), value, label);
        assert.equal(await s.getByRole("button", { name: "زيادة" }).isEnabled(), plus, label);
        assert.equal(await s.getByRole("button", { name: "إنقاص" }).isEnabled(), minus, label);
      }
      // "+" comes first in reading order, so it sits on the right
      const s = stepper(page, "تعديل الظهر");
      const plusBox = await s.getByRole("button", { name: "زيادة" }).boundingBox();
      const minusBox = await s.getByRole("button", { name: "إنقاص" }).boundingBox();
      assert.ok(plusBox.x > minusBox.x);
      await s.getByRole("button", { name: "إنقاص" }).click();
      assert.equal(await s.locator(".value").innerText(), "\u2212١ د");
      for (let i = 0; i < 4; i++)
        await stepper(page, "تعديل التاريخ الهجري").getByRole("button", { name: "إنقاص" }).click();
      const hijri = stepper(page, "تعديل التاريخ الهجري");
      assert.equal(await hijri.locator(".value").innerText(), "\u2212٢ يوم");
      assert.equal(await hijri.getByRole("button", { name: "إنقاص" }).isEnabled(), false);
      assert.equal((await storedSettings(page)).hijriAdjustment, -2);
      assert.equal((await storedSettings(page)).calc.adjustments.dhuhr, -1);
    });
  });

  it("offers the sound choices, the method list and the platform's wording", async () => {
    await withSettings({}, async (page) => {
      const options = (name) =>
        page
          .getByRole("combobox", { name, exact: true })
          .locator("option")
          .evaluateAll((els) => els.map((e) => [e.value, e.textContent]));
      assert.deepEqual(await options("صوت الأذان"), [
        ["bundled:nabawi", "أذان مناجاة"],
        ["pick", "اختيار ملف من الجهاز…"],
      ]);
      const fajr = await options("صوت أذان الفجر");
      assert.deepEqual(fajr[0], ["same", "نفس صوت الأذان"]);
      assert.deepEqual(fajr.at(-1), ["pick", "اختيار ملف من الجهاز…"]);
      // the preferred fajr recording is not shipped, so fajr starts as "same"
      assert.equal(await page.getByRole("combobox", { name: "صوت أذان الفجر" }).inputValue(), "same");
      // without a host the file dialog yields nothing and the stored choice stays shown
      await page.getByRole("combobox", { name: "صوت الأذان", exact: true }).selectOption("pick");
      await waitFor(
        page,
        "the adhan sound's list to leave «pick» once the dialog yielded nothing",
        () => document.querySelector('select[aria-label="صوت الأذان"]').value !== "pick",
      );
      assert.equal(
        await page.getByRole("combobox", { name: "صوت الأذان", exact: true }).inputValue(),
        "bundled:nabawi",
      );
      assert.equal(await storedSettings(page), null);

      const methods = await options("طريقة الحساب");
      assert.deepEqual(methods[0], ["auto", "تلقائي حسب الدولة (أم القرى (مكة المكرمة))"]);
      assert.equal(methods.length, 16);
      assert.equal(await row(page, "لم تُختر بعد").count(), 1);

      assert.equal(
        await page
          .locator(".sound-buttons")
          .innerText()
          .then((t) => t.replace(/\s+/g, " ").trim()),
        "تجربة الأذان تجربة المختصر",
      );
      assert.equal(await page.locator(".sound-buttons .btn.secondary").count(), 1);

      assert.match(
        await page.locator("label.row", { hasText: "التشغيل تلقائياً" }).innerText(),
        /يبدأ مخفياً بجانب الساعة/,
      );
      assert.equal(
        await page.locator(".hint").first().innerText(),
        "زر الإغلاق (×) يخفي النافذة فقط؛ البرنامج يبقى يعمل بجانب الساعة. للخروج: كليك يمين على الأيقونة ← خروج.",
      );
    });
    await withSettings(
      {
        userAgent: "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0) AppleWebKit/605.1.15 (KHTML, like Gecko)",
        settings: {
          location: { ...MAKKAH, cityId: "cairo", name: "القاهرة", country: "EG", timeZone: "Africa/Cairo" },
        },
      },
      async (page) => {
        const auto = await page.getByRole("combobox", { name: "طريقة الحساب" }).locator("option").first().textContent();
        assert.equal(auto, "تلقائي حسب الدولة (الهيئة المصرية العامة للمساحة)");
        const autostart = (await page.locator("label.row", { hasText: "التشغيل تلقائياً" }).innerText()).replace(
          /\s+/g,
          " ",
        );
        assert.equal(autostart, "التشغيل تلقائياً مع الماك يبدأ مخفياً في شريط القوائم");
        assert.equal(
          await page.locator(".hint").first().innerText(),
          "زر الإغلاق يخفي النافذة فقط؛ البرنامج يبقى يعمل في شريط القوائم أعلى الشاشة. للخروج: اضغط على الأيقونة هناك بالزر الأيمن ← خروج.",
        );
        assert.equal(await row(page, "القاهرة").count(), 1);
      },
    );
  });

  it("changes every number shown with the numerals and clock switches", async () => {
    const arabicDigits = /[٠-٩]/;
    const westernDigits = /[0-9]/;
    await withSettings(
      {
        settings: {
          location: MAKKAH,
          calc: { adjustments: { isha: 5 } },
          alerts: { prayers: { asr: { mode: "adhan", reminderMinutes: 20 } } },
        },
      },
      async (page) => {
        const numbers = async () => ({
          steppers: await page.locator(".stepper .value").allInnerTexts(),
          reminder: await page.locator('select[data-prayer="asr"][data-field="reminder"] option:checked').innerText(),
          volume: await row(page, "مستوى الصوت").locator(".row-controls").innerText(),
        });
        const arab = await numbers();
        assert.deepEqual(arab.steppers, ["٠", "٠", "٠", "٠", "٠", "+٥ د", "٠"]);
        assert.equal(arab.reminder, "قبلها ٢٠ د");
        assert.equal(arab.volume.trim(), "٩٠٪");

        await page.getByRole("combobox", { name: "الأرقام" }).selectOption("latn");
        const latn = await numbers();
        assert.deepEqual(latn.steppers, ["0", "0", "0", "0", "0", "+5 د", "0"]);
        assert.equal(latn.reminder, "قبلها 20 د");
        assert.equal(latn.volume.trim(), "90٪");

        await page.getByRole("combobox", { name: "نظام الساعة" }).selectOption("24h");
        await page.locator(".back-btn").click();
        const main = await page.locator(".main-screen").innerText();
        assert.doesNotMatch(main, arabicDigits);
        assert.deepEqual(await page.locator(".time-row .time").allInnerTexts(), [
          "05:17",
          "06:33",
          "12:31",
          "15:55",
          "18:29",
          "20:34",
        ]);
        assert.equal(await page.locator(".hijri").innerText(), "1 رمضان 1445 هـ");
        assert.equal(await page.locator(".countdown:not(.iftar-countdown) .digits").innerText(), "02:55:00");

        await page.getByRole("button", { name: "الإعدادات" }).click();
        await page.getByRole("combobox", { name: "الأرقام" }).selectOption("arab");
        await page.getByRole("combobox", { name: "نظام الساعة" }).selectOption("12h");
        await page.locator(".back-btn").click();
        assert.doesNotMatch(await page.locator(".main-screen").innerText(), westernDigits);
        assert.equal(await page.locator('.time-row[data-event="isha"] .time').innerText(), "٨:٣٤ م");
      },
    );
  });
});
