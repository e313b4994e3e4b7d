import { describe, expect, it } from "vitest";
import {
  GREGORIAN_MONTH_NAMES,
  HIJRI_MONTH_NAMES,
  PRAYER_NAMES,
  WEEKDAY_NAMES,
  formatClock,
  formatCountdown,
  formatGregorianDate,
  formatHijriDate,
  prayerDisplayName,
  toNumerals,
  type ClockFormat,
  type Numerals,
} from "./format";
import { civilWeekday } from "../dates";

/** An instant at a wall-clock time in Riyadh (UTC+3 all year). */
const riyadh = (hour: number, minute: number) => Date.UTC(2024, 2, 11, hour - 3, minute, 0);

describe("formatClock", () => {
  it.each([
    // hour, minute, 12h arab, 12h latn, 24h arab, 24h latn
    [5, 7, "٥:٠٧ ص", "5:07 ص", "٠٥:٠٧", "05:07"],
    [0, 0, "١٢:٠٠ ص", "12:00 ص", "٠٠:٠٠", "00:00"],
    [0, 30, "١٢:٣٠ ص", "12:30 ص", "٠٠:٣٠", "00:30"],
    [11, 59, "١١:٥٩ ص", "11:59 ص", "١١:٥٩", "11:59"],
    [12, 0, "١٢:٠٠ م", "12:00 م", "١٢:٠٠", "12:00"],
    [13, 5, "١:٠٥ م", "1:05 م", "١٣:٠٥", "13:05"],
    [23, 59, "١١:٥٩ م", "11:59 م", "٢٣:٥٩", "23:59"],
  ])("%i:%i shows %s / %s / %s / %s", (hour, minute, arab12, latn12, arab24, latn24) => {
    const t = riyadh(hour, minute);
    const timeZone = "Asia/Riyadh";
    expect(formatClock(t, { timeZone })).toBe(arab12);
    expect(formatClock(t, { timeZone, clock: "12h", numerals: "arab" })).toBe(arab12);
    expect(formatClock(t, { timeZone, numerals: "latn" })).toBe(latn12);
    expect(formatClock(t, { timeZone, clock: "24h" })).toBe(arab24);
    expect(formatClock(t, { timeZone, clock: "24h", numerals: "latn" })).toBe(latn24);
  });

  it("shows the place's clock, not UTC's", () => {
    const t = Date.UTC(2024, 6, 15, 12, 0);
    expect(formatClock(t, { timeZone: "Africa/Cairo", clock: "24h", numerals: "latn" })).toBe("15:00");
    expect(formatClock(t, { timeZone: "Asia/Kolkata", clock: "24h", numerals: "latn" })).toBe("17:30");
    expect(formatClock(t, { timeZone: "America/Los_Angeles", numerals: "latn" })).toBe("5:00 ص");
  });

  it("treats any clock other than 24h as the 12-hour clock", () => {
    expect(
      formatClock(riyadh(17, 45), { timeZone: "Asia/Riyadh", clock: "bogus" as ClockFormat, numerals: "latn" }),
    ).toBe("5:45 م");
  });

  it("shows a placeholder for an invalid instant", () => {
    expect(formatClock(Number.NaN, { timeZone: "Asia/Riyadh" })).toBe("--:--");
  });
});

describe("formatCountdown", () => {
  it.each([
    [59_999, "٠٠:٠٠:٥٩", "00:00:59"],
    [-5_000, "٠٠:٠٠:٠٠", "00:00:00"],
    [3_600_000, "٠١:٠٠:٠٠", "01:00:00"],
    [360_000_000, "١٠٠:٠٠:٠٠", "100:00:00"],
    [3_723_999, "٠١:٠٢:٠٣", "01:02:03"],
    [0, "٠٠:٠٠:٠٠", "00:00:00"],
  ])("%i ms shows %s / %s", (ms, arab, latn) => {
    expect(formatCountdown(ms)).toBe(arab);
    expect(formatCountdown(ms, "latn")).toBe(latn);
  });
});

describe("date lines", () => {
  it.each([
    [{ year: 2024, month: 3, day: 11 }, "arab", "الاثنين ١١ مارس ٢٠٢٤"],
    [{ year: 2024, month: 3, day: 11 }, "latn", "الاثنين 11 مارس 2024"],
    [{ year: 2024, month: 3, day: 15 }, "arab", "الجمعة ١٥ مارس ٢٠٢٤"],
    [{ year: 2025, month: 1, day: 5 }, "latn", "الأحد 5 يناير 2025"],
    [{ year: 2025, month: 12, day: 27 }, "latn", "السبت 27 ديسمبر 2025"],
  ] as const)("formatGregorianDate(%o, %s) = %s", (date, numerals, text) => {
    expect(formatGregorianDate(date, civilWeekday(date), numerals)).toBe(text);
  });

  it.each([
    [{ year: 1445, month: 9, day: 1 }, "arab", "١ رمضان ١٤٤٥ هـ"],
    [{ year: 1445, month: 9, day: 1 }, "latn", "1 رمضان 1445 هـ"],
    [{ year: 1446, month: 1, day: 30 }, "arab", "٣٠ محرم ١٤٤٦ هـ"],
    [{ year: 1500, month: 12, day: 29 }, "latn", "29 ذو الحجة 1500 هـ"],
  ] as const)("formatHijriDate(%o, %s) = %s", (hijri, numerals, text) => {
    expect(formatHijriDate(hijri, numerals)).toBe(text);
  });

  it("defaults to Arabic-Indic digits", () => {
    expect(formatHijriDate({ year: 1445, month: 10, day: 1 })).toBe("١ شوال ١٤٤٥ هـ");
    expect(formatGregorianDate({ year: 2024, month: 4, day: 10 }, 3)).toBe("الأربعاء ١٠ أبريل ٢٠٢٤");
  });
});

describe("names and digits", () => {
  it.each([
    ["fajr", undefined, "الفجر"],
    ["sunrise", 5, "الشروق"],
    ["dhuhr", 5, "الجمعة"],
    ["dhuhr", 4, "الظهر"],
    ["dhuhr", undefined, "الظهر"],
    ["asr", 5, "العصر"],
    ["maghrib", 0, "المغرب"],
    ["isha", 6, "العشاء"],
  ] as const)("prayerDisplayName(%s, %s) = %s", (event, weekday, name) => {
    expect(prayerDisplayName(event, weekday)).toBe(name);
  });

  it("names dhuhr on Friday 15 March 2024 الجمعة", () => {
    const friday = { year: 2024, month: 3, day: 15 };
    expect(prayerDisplayName("dhuhr", civilWeekday(friday))).toBe("الجمعة");
  });

  it.each([
    [1445, "arab", "١٤٤٥"],
    [1445, "latn", "1445"],
    ["12:05 ص", "arab", "١٢:٠٥ ص"],
    ["0123456789", "arab", "٠١٢٣٤٥٦٧٨٩"],
    ["abc 7", "arab", "abc ٧"],
    [0.5, "arab", "٠.٥"],
    [7, "other" as Numerals, "7"],
  ] as const)("toNumerals(%s, %s) = %s", (value, numerals, text) => {
    expect(toNumerals(value, numerals)).toBe(text);
  });

  it("converts by default", () => expect(toNumerals(2024)).toBe("٢٠٢٤"));

  it("has the name tables in order", () => {
    expect(Object.values(PRAYER_NAMES)).toEqual(["الفجر", "الشروق", "الظهر", "العصر", "المغرب", "العشاء"]);
    expect(WEEKDAY_NAMES).toHaveLength(7);
    expect(WEEKDAY_NAMES[0]).toBe("الأحد");
    expect(GREGORIAN_MONTH_NAMES).toHaveLength(12);
    expect(GREGORIAN_MONTH_NAMES[11]).toBe("ديسمبر");
    expect(HIJRI_MONTH_NAMES).toHaveLength(12);
    expect(HIJRI_MONTH_NAMES[5]).toBe("جمادى الآخرة");
  });
});
