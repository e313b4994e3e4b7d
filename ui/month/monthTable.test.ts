import { describe, expect, it } from "vitest";
import { addCivilDays } from "../dates";
import { defaultCalcSettings } from "../engine";
import { formatClock, zonedParts } from "../timetable";
import { monthContaining, monthDays, monthRows, monthTitle, placeContext, shiftMonth } from "./monthTable";

const LONDON = { latitude: 51.5074, longitude: -0.1278, country: "GB", timeZone: "Europe/London" };
const CAIRO = { latitude: 30.0444, longitude: 31.2357, country: "EG", timeZone: "Africa/Cairo" };
const iso = (d: { year: number; month: number; day: number }) =>
  `${d.year}-${String(d.month).padStart(2, "0")}-${String(d.day).padStart(2, "0")}`;
const minutesOfDay = (text: string) => {
  const [h, m] = text.split(":").map(Number);
  return h * 60 + m;
};

describe("month days", () => {
  it.each([
    [{ kind: "civil", year: 2024, month: 2 }, 0, "2024-02-01", "2024-02-29", 29],
    [{ kind: "civil", year: 2023, month: 2 }, 0, "2023-02-01", "2023-02-28", 28],
    [{ kind: "civil", year: 2024, month: 12 }, 0, "2024-12-01", "2024-12-31", 31],
    // Ramadan 1445 runs from 11 March to 9 April 2024: one Hijri month over two civil ones
    [{ kind: "hijri", year: 1445, month: 9 }, 0, "2024-03-11", "2024-04-09", 30],
    // with the Hijri date moved a day on, the month starts a civil day earlier
    [{ kind: "hijri", year: 1445, month: 9 }, 1, "2024-03-10", "2024-04-08", 30],
    [{ kind: "hijri", year: 1445, month: 9 }, -2, "2024-03-13", "2024-04-11", 30],
  ] as const)("%o adjusted by %i: %s … %s, %i days", (ref, adjustment, first, last, count) => {
    const days = monthDays(ref, adjustment)!;
    expect(days.length).toBe(count);
    expect(iso(days[0])).toBe(first);
    expect(iso(days[days.length - 1])).toBe(last);
    // consecutive days, none left out
    for (let i = 1; i < days.length; i++) {
      expect(
        Date.UTC(days[i].year, days[i].month - 1, days[i].day) -
          Date.UTC(days[i - 1].year, days[i - 1].month - 1, days[i - 1].day),
      ).toBe(86_400_000);
    }
  });

  it("has no days for a Hijri month outside the calendar's table", () => {
    expect(monthDays({ kind: "hijri", year: 1501, month: 1 })).toBeNull();
    expect(monthDays({ kind: "hijri", year: 1342, month: 12 })).toBeNull();
  });

  it("finds the month holding a date and steps over year ends", () => {
    expect(monthContaining({ year: 2024, month: 4, day: 9 }, "hijri")).toEqual({ kind: "hijri", year: 1445, month: 9 });
    expect(monthContaining({ year: 2024, month: 4, day: 9 }, "hijri", 1)).toEqual({
      kind: "hijri",
      year: 1445,
      month: 10,
    });
    expect(monthContaining({ year: 2024, month: 4, day: 9 }, "civil")).toEqual({ kind: "civil", year: 2024, month: 4 });
    expect(shiftMonth({ kind: "civil", year: 2024, month: 12 }, 1)).toEqual({ kind: "civil", year: 2025, month: 1 });
    expect(shiftMonth({ kind: "hijri", year: 1446, month: 1 }, -1)).toEqual({ kind: "hijri", year: 1445, month: 12 });
    expect(shiftMonth({ kind: "civil", year: 2024, month: 3 }, -27)).toEqual({ kind: "civil", year: 2021, month: 12 });
  });

  it("names the month in its own calendar", () => {
    expect(monthTitle({ kind: "civil", year: 2024, month: 3 }, "arab")).toBe("مارس ٢٠٢٤");
    expect(monthTitle({ kind: "hijri", year: 1445, month: 9 }, "latn")).toBe("رمضان 1445 هـ");
  });
});

describe("month rows", () => {
  const context = (place: typeof LONDON) => placeContext(place, defaultCalcSettings(), 0);

  it("marks today, Fridays and Ramadan days of a Hijri month", () => {
    const rows = monthRows({ kind: "hijri", year: 1445, month: 9 }, context(CAIRO), { year: 2024, month: 3, day: 20 })!;
    expect(rows.filter((r) => r.today).map((r) => iso(r.date))).toEqual(["2024-03-20"]);
    expect(rows.filter((r) => r.friday).map((r) => iso(r.date))).toEqual([
      "2024-03-15",
      "2024-03-22",
      "2024-03-29",
      "2024-04-05",
    ]);
    expect(rows.every((r) => r.ramadan && r.hijri?.month === 9)).toBe(true);
    expect(rows.map((r) => r.hijri!.day)).toEqual(Array.from({ length: 30 }, (_, i) => i + 1));
    // the civil month around it has Ramadan only from the 11th
    const march = monthRows({ kind: "civil", year: 2024, month: 3 }, context(CAIRO), {
      year: 2024,
      month: 3,
      day: 20,
    })!;
    expect(march.filter((r) => r.ramadan).map((r) => r.date.day)).toEqual(Array.from({ length: 21 }, (_, i) => i + 11));
  });

  // On the day clocks change, each time is shown in the offset in force at that time: the
  // local times jump by about an hour from the day before, while the instants move by minutes.
  it.each([
    ["London, summer time starts", LONDON, 2024, 3, 31, 60],
    ["London, summer time ends", LONDON, 2024, 10, 27, -60],
    ["Cairo, summer time starts", CAIRO, 2024, 4, 26, 60],
    ["Cairo, summer time ends", CAIRO, 2024, 11, 1, -60],
  ] as const)("%s", (_name, place, year, month, day, jump) => {
    const today = { year, month, day };
    const rowOf = (date: { year: number; month: number; day: number }) =>
      monthRows(monthContaining(date, "civil")!, context(place), today)!.find((r) => iso(r.date) === iso(date))!;
    const after = rowOf(today).times;
    const before = rowOf(addCivilDays(today, -1)).times;
    for (const event of ["fajr", "sunrise", "dhuhr", "asr", "maghrib", "isha"] as const) {
      const shown = (t: number) =>
        minutesOfDay(formatClock(t, { timeZone: place.timeZone, clock: "24h", numerals: "latn" }));
      const instantStep = Math.round((after[event] - before[event] - 86_400_000) / 60_000);
      expect(Math.abs(instantStep)).toBeLessThan(5);
      expect(shown(after[event]) - shown(before[event])).toBe(jump + instantStep);
      // the shown clock is the instant's own UTC time plus the offset of its moment
      const utc = zonedParts(after[event], "UTC");
      const offsetHours = (place === LONDON ? 0 : 2) + (jump > 0 ? 1 : 0);
      expect(shown(after[event])).toBe((utc.hour * 60 + utc.minute + offsetHours * 60) % 1440);
    }
  });
});
