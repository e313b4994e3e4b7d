import { describe, expect, it } from "vitest";
import type { CivilDate } from "../dates";
import { exportFileName, offeredYears, rangeDays, type ExportRange } from "./exportRange";
import type { MonthRef } from "./monthTable";

const iso = (d: CivilDate) => `${d.year}-${String(d.month).padStart(2, "0")}-${String(d.day).padStart(2, "0")}`;
// Wednesday 20 March 2024, 10 Ramadan 1445. The Hijri months' first days, from Intl's
// islamic-umalqura calendar: 1 Ramadan 1445 = 11 March 2024, 1 Muharram 1446 = 7 July 2024,
// 1 Muharram 1447 = 26 June 2025.
const TODAY = { year: 2024, month: 3, day: 20 };
const MARCH: MonthRef = { kind: "civil", year: 2024, month: 3 };
const RAMADAN: MonthRef = { kind: "hijri", year: 1445, month: 9 };

describe("export ranges", () => {
  it.each<[string, ExportRange, MonthRef, number, number, string, string]>([
    ["the shown civil month", "month", MARCH, 2024, 31, "2024-03-01", "2024-03-31"],
    ["it and the two after it", "three", MARCH, 2024, 31 + 30 + 31, "2024-03-01", "2024-05-31"],
    ["today to the year's end", "rest", MARCH, 2024, 287, "2024-03-20", "2024-12-31"],
    ["a whole leap year", "year", MARCH, 2024, 366, "2024-01-01", "2024-12-31"],
    ["a whole chosen year", "year", MARCH, 2025, 365, "2025-01-01", "2025-12-31"],
    ["the shown Hijri month", "month", RAMADAN, 1445, 30, "2024-03-11", "2024-04-09"],
    ["three Hijri months", "three", RAMADAN, 1445, 88, "2024-03-11", "2024-06-06"],
    ["today to the Hijri year's end", "rest", RAMADAN, 1445, 109, "2024-03-20", "2024-07-06"],
    ["a whole Hijri year", "year", RAMADAN, 1446, 354, "2024-07-07", "2025-06-25"],
  ])("%s", (_name, range, shown, year, count, first, last) => {
    const days = rangeDays(range, shown, TODAY, year)!;
    expect(days).toHaveLength(count);
    expect(iso(days[0])).toBe(first);
    expect(iso(days.at(-1)!)).toBe(last);
    // consecutive days, none twice
    for (let i = 1; i < days.length; i++) {
      expect(
        Date.UTC(days[i].year, days[i].month - 1, days[i].day) -
          Date.UTC(days[i - 1].year, days[i - 1].month - 1, days[i - 1].day),
      ).toBe(86_400_000);
    }
  });

  it("has nothing to give beyond the Hijri calendar's table", () => {
    expect(rangeDays("year", RAMADAN, TODAY, 1600)).toBeNull();
    const years = offeredYears("hijri", TODAY);
    expect(years).toContain(1445);
    expect(years).not.toContain(1600);
    expect(offeredYears("civil", TODAY)).toEqual([2022, 2023, 2024, 2025, 2026, 2027, 2028, 2029, 2030, 2031, 2032]);
  });
});

describe("export file names", () => {
  it.each<[ExportRange, MonthRef, number, "ics" | "csv", string]>([
    ["month", MARCH, 2024, "ics", "مواقيت الصلاة - لندن - مارس 2024.ics"],
    ["three", MARCH, 2024, "csv", "مواقيت الصلاة - لندن - مارس 2024 إلى مايو 2024.csv"],
    ["rest", MARCH, 2024, "ics", "مواقيت الصلاة - لندن - بقية 2024.ics"],
    ["year", MARCH, 2025, "ics", "مواقيت الصلاة - لندن - 2025.ics"],
    ["month", RAMADAN, 1445, "csv", "مواقيت الصلاة - لندن - رمضان 1445 هـ.csv"],
    ["year", RAMADAN, 1446, "ics", "مواقيت الصلاة - لندن - 1446 هـ.ics"],
  ])("%s of %o, year %i, %s", (range, shown, year, format, name) => {
    expect(exportFileName("لندن", range, shown, TODAY, year, format)).toBe(name);
  });

  it("keeps a folder out of a place's name", () => {
    expect(exportFileName("a/b\\c", "month", MARCH, TODAY, 2024, "csv")).toBe("مواقيت الصلاة - a-b-c - مارس 2024.csv");
  });
});
