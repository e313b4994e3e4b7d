import { describe, expect, it } from "vitest";
import {
  addCivilDays,
  civilFromDays,
  civilWeekday,
  daysFromCivil,
  isLeapYear,
  MS_PER_DAY,
  ordinalDayOfYear,
  sameCivilDate,
  type CivilDate,
} from "./civil";

const ymd = (year: number, month: number, day: number): CivilDate => ({ year, month, day });

describe("day count since 1970-01-01", () => {
  it.each([
    [ymd(1970, 1, 1), 0],
    [ymd(1969, 12, 31), -1],
    [ymd(2024, 3, 11), 19793],
    [ymd(2000, 2, 29), 11016],
    [ymd(1924, 8, 2), -16588],
    [ymd(1, 1, 1), -719162],
    [ymd(1, 12, 31), -718798],
    [ymd(4, 12, 31), -717702], // end of a four-year cycle
    [ymd(100, 12, 31), -682639], // a century year is not leap…
    [ymd(400, 12, 31), -573066], // …but every fourth one is
  ])("%o is day %i and back", (date, days) => {
    expect(daysFromCivil(date)).toBe(days);
    expect(civilFromDays(days)).toEqual(date);
  });

  it("agrees with the platform's UTC calendar on every day from 1600 to 2400", () => {
    const wrong: number[] = [];
    for (let days = daysFromCivil(ymd(1600, 1, 1)); days <= daysFromCivil(ymd(2400, 12, 31)); days++) {
      const d = new Date(days * MS_PER_DAY);
      const expected = ymd(d.getUTCFullYear(), d.getUTCMonth() + 1, d.getUTCDate());
      if (!sameCivilDate(civilFromDays(days), expected) || daysFromCivil(expected) !== days) wrong.push(days);
    }
    expect(wrong).toEqual([]);
  });
});

describe("civil date helpers", () => {
  it.each([
    [2024, true],
    [2023, false],
    [1900, false],
    [2000, true],
  ])("isLeapYear(%i) = %s", (year, leap) => expect(isLeapYear(year)).toBe(leap));

  it.each([
    [ymd(2023, 1, 1), 1],
    [ymd(2023, 12, 31), 365],
    [ymd(2024, 12, 31), 366],
    [ymd(2024, 3, 1), 61],
    [ymd(2023, 3, 1), 60],
  ])("ordinalDayOfYear(%o) = %i", (date, expected) => expect(ordinalDayOfYear(date)).toBe(expected));

  it.each([
    [ymd(2024, 3, 11), 1],
    [ymd(2024, 3, 15), 5],
    [ymd(1970, 1, 1), 4],
    [ymd(1924, 8, 2), 6],
    [ymd(2000, 2, 29), 2],
  ])("civilWeekday(%o) = %i", (date, weekday) => {
    expect(civilWeekday(date)).toBe(weekday);
  });

  it.each([
    [ymd(2024, 2, 28), 1, ymd(2024, 2, 29)],
    [ymd(2023, 2, 28), 1, ymd(2023, 3, 1)],
    [ymd(2024, 12, 31), 1, ymd(2025, 1, 1)],
    [ymd(2024, 1, 1), -1, ymd(2023, 12, 31)],
    [ymd(2024, 3, 11), -366, ymd(2023, 3, 11)],
    [ymd(1900, 2, 28), 1, ymd(1900, 3, 1)],
  ])("addCivilDays(%o, %i) = %o", (date, n, expected) => {
    expect(addCivilDays(date, n)).toEqual(expected);
  });

  it("compares civil dates by their fields", () => {
    expect(sameCivilDate(ymd(2024, 3, 11), ymd(2024, 3, 11))).toBe(true);
    expect(sameCivilDate(ymd(2024, 3, 11), ymd(2024, 4, 11))).toBe(false);
  });
});
