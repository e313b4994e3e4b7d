import { describe, expect, it } from "vitest";
import {
  GREGORIAN_RANGE,
  HIJRI_OFFSET,
  HIJRI_RANGE,
  MONTH_STARTS,
  bisect,
  checkGregorianRange,
  gregorianToHijri,
  gregorianToJulian,
  hijriDaysInMonth,
  hijriToGregorian,
  hijriToJulian,
  julianToGregorian,
  isoFormat,
  jdnToRjd,
  rjdToJdn,
} from "./ummalqura";

const ymd = (year: number, month: number, day: number) => ({ year, month, day });

/** Node's ICU Umm al-Qura calendar as the reference. */
const icu = new Intl.DateTimeFormat("en-u-ca-islamic-umalqura", {
  timeZone: "UTC",
  year: "numeric",
  month: "numeric",
  day: "numeric",
});
function icuHijri(jdn: number) {
  const parts: Record<string, string> = {};
  for (const p of icu.formatToParts(new Date((jdn - 2440588) * 86_400_000))) parts[p.type] = p.value;
  return ymd(Number.parseInt(parts.year, 10), Number(parts.month), Number(parts.day));
}

describe("MONTH_STARTS", () => {
  it("holds 158 years of months and the closing 1 Muharram 1501", () => {
    expect(MONTH_STARTS).toHaveLength(1897);
    expect(HIJRI_OFFSET).toBe((1343 - 1) * 12);
  });

  it("agrees with ICU's Umm al-Qura calendar at every month start", () => {
    const wrong: string[] = [];
    MONTH_STARTS.forEach((rjd, k) => {
      const n = k + HIJRI_OFFSET;
      const expected = ymd(Math.floor(n / 12) + 1, (n % 12) + 1, 1);
      const got = icuHijri(rjdToJdn(rjd));
      if (JSON.stringify(got) !== JSON.stringify(expected)) wrong.push(`${k}: ${JSON.stringify(got)}`);
      if (k > 0 && icuHijri(rjdToJdn(rjd) - 1).day !== rjd - MONTH_STARTS[k - 1]) wrong.push(`${k}: length`);
    });
    expect(wrong).toEqual([]);
  });

  it("has only months of 29 and 30 days", () => {
    const lengths = MONTH_STARTS.slice(1).map((rjd, k) => rjd - MONTH_STARTS[k]);
    expect(new Set(lengths)).toEqual(new Set([29, 30]));
  });
});

describe("gregorianToHijri", () => {
  it.each([
    [ymd(2024, 3, 11), ymd(1445, 9, 1)],
    [ymd(2024, 3, 10), ymd(1445, 8, 29)],
    [ymd(2024, 4, 10), ymd(1445, 10, 1)],
    [ymd(2024, 7, 7), ymd(1446, 1, 1)],
    [ymd(2025, 6, 26), ymd(1447, 1, 1)],
    [ymd(2026, 2, 18), ymd(1447, 9, 1)],
    [ymd(2077, 10, 18), ymd(1500, 12, 1)],
    [ymd(2077, 11, 16), ymd(1500, 12, 30)],
    [ymd(1924, 8, 2), ymd(1343, 1, 1)],
  ])("%o → %o", (gregorian, hijri) => {
    expect(gregorianToHijri(gregorian)).toEqual(hijri);
    expect(hijriToGregorian(hijri)).toEqual(gregorian);
  });

  it.each([ymd(2077, 11, 17), ymd(1924, 8, 1), ymd(1924, 7, 31), ymd(1900, 1, 1), ymd(3000, 1, 1)])(
    "raises date out of range for %o",
    (date) => {
      expect(() => gregorianToHijri(date)).toThrow(new Error("date out of range"));
    },
  );

  it("agrees with ICU on every day of the range", () => {
    const first = gregorianToJulian(ymd(...GREGORIAN_RANGE[0]));
    const last = gregorianToJulian(ymd(...GREGORIAN_RANGE[1]));
    const wrong: string[] = [];
    for (let jdn = first; jdn <= last; jdn += 1) {
      const date = julianToGregorian(jdn);
      const a = gregorianToHijri(date);
      const b = icuHijri(jdn);
      if (a.year !== b.year || a.month !== b.month || a.day !== b.day)
        wrong.push(isoFormat(date.year, date.month, date.day));
    }
    expect(wrong).toEqual([]);
  });
});

describe("ranges", () => {
  it("runs from the table's first day to the day before its closing entry", () => {
    expect(GREGORIAN_RANGE).toEqual([
      [1924, 8, 2],
      [2077, 11, 16],
    ]);
    expect(HIJRI_RANGE).toEqual([
      [1343, 1, 1],
      [1500, 12, 30],
    ]);
  });

  it.each([
    [ymd(2024, 3, 11), undefined],
    [ymd(2077, 11, 16), undefined],
    [ymd(2077, 11, 17), "date out of range"],
  ])("checkGregorianRange(%o)", (date, error) => {
    if (error) expect(() => checkGregorianRange(date)).toThrow(error);
    else expect(() => checkGregorianRange(date)).not.toThrow();
  });
});

describe("hijriToGregorian", () => {
  it.each([
    [ymd(1342, 12, 1), "date out of range"],
    [ymd(1501, 1, 1), "date out of range"],
    [ymd(1445, 0, 1), "month must be in 1..12"],
    [ymd(1445, 13, 1), "month must be in 1..12"],
    [ymd(1445, 8, 30), "day must be in 1..29"],
    [ymd(1445, 9, 31), "day must be in 1..30"],
    [ymd(1445, 9, 0), "day must be in 1..30"],
  ])("%o raises %s", (date, message) => {
    expect(() => hijriToGregorian(date)).toThrow(new Error(message));
  });

  it("takes month lengths from the table", () => {
    expect(hijriDaysInMonth(1445, 9)).toBe(30);
    expect(hijriDaysInMonth(1445, 8)).toBe(29);
    expect(hijriDaysInMonth(1500, 12)).toBe(30);
    expect(hijriToJulian(ymd(1445, 9, 1))).toBe(2460381);
  });
});

describe("day counts", () => {
  it.each([
    [ymd(2024, 3, 11), 2460381],
    [ymd(1, 1, 1), 1721426],
    [ymd(2000, 2, 29), 2451604],
    [ymd(1924, 8, 2), 2424000],
  ])("gregorianToJulian(%o) = %i and back", (date, jdn) => {
    expect(gregorianToJulian(date)).toBe(jdn);
    expect(julianToGregorian(jdn)).toEqual(date);
  });

  it("converts between the day counts", () => {
    expect(jdnToRjd(2460381)).toBe(60381);
    expect(rjdToJdn(60381)).toBe(2460381);
  });
});

describe("helpers", () => {
  it.each([
    [999, 1, 2, "0999-01-02"],
    [2024, 12, 31, "2024-12-31"],
    [12345, 1, 1, "12345-01-01"],
  ])("isoFormat(%i, %i, %i) = %s", (y, m, d, text) => expect(isoFormat(y, m, d)).toBe(text));

  it.each([
    [[1, 2, 2, 3], 2, 0, undefined, 3],
    [[1, 2, 2, 3], 0, 0, undefined, 0],
    [[1, 2, 2, 3], 5, 0, undefined, 4],
    [[1, 2, 2, 3], 3, 0, 2, 2],
  ])("bisect(%o, %i, %i, %s) = %i", (list, x, lo, hi, expected) => {
    expect(bisect(list, x, lo, hi)).toBe(expected);
  });

  it("rejects a negative lo", () => {
    expect(() => bisect([1, 2], 1, -1)).toThrow(new Error("lo must be non-negative"));
  });
});
