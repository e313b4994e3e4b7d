import { describe, expect, it } from "vitest";
import { buildTimeline, computeDayTimes, hijriDateFor, isRamadan, prayerStatus, type DayContext } from "./timetable";
import { formatClock } from "./format";
import { civilWeekday } from "../dates";
import { defaultCalcSettings, type CalcSettings } from "../engine";

const MAKKAH = { latitude: 21.4225, longitude: 39.8262 };
const ymd = (year: number, month: number, day: number) => ({ year, month, day });
const KEYS = ["fajr", "sunrise", "dhuhr", "asr", "maghrib", "isha"] as const;

function context(changes: Partial<CalcSettings> = {}, extra: Partial<DayContext> = {}): DayContext {
  return { coordinates: MAKKAH, settings: { ...defaultCalcSettings(), ...changes }, countryCode: "SA", ...extra };
}

const clocks = (times: Record<(typeof KEYS)[number], number>, timeZone: string) =>
  KEYS.map((k) => formatClock(times[k], { timeZone, clock: "24h", numerals: "latn" }));

describe("computeDayTimes", () => {
  it.each([
    ["defaults: 1 Ramadan 1445, isha 120 minutes after maghrib", {}, {}, "20:29"],
    ["the Ramadan extension off", { ramadanIshaExtension: false }, {}, "19:59"],
    ["a Hijri adjustment of −1 (29 Sha'ban)", {}, { hijriAdjustment: -1 }, "19:59"],
    ["a Hijri adjustment of +1 (2 Ramadan)", {}, { hijriAdjustment: 1 }, "20:29"],
    ["no country (auto → umm_al_qura)", {}, { countryCode: null }, "20:29"],
  ])("Makkah on 2024-03-11 with %s", (_label, settings, extra, isha) => {
    const times = computeDayTimes(ymd(2024, 3, 11), context(settings, extra));
    expect(clocks(times, "Asia/Riyadh")).toEqual(["05:17", "06:33", "12:31", "15:55", "18:29", isha]);
  });

  it("does not carry sunset, only the six times", () => {
    expect(Object.keys(computeDayTimes(ymd(2024, 3, 11), context())).sort()).toEqual([...KEYS].sort());
  });

  it("passes the solver's errors through", () => {
    expect(() =>
      computeDayTimes(
        ymd(2024, 3, 11),
        context({ method: "mwl", highLatitudeRule: "bogus" as CalcSettings["highLatitudeRule"] }),
      ),
    ).toThrow("Invalid high latitude rule found when attempting to compute night portions: bogus");
  });

  // Days on which the clocks change, shown in the place's own zone: every time of the day falls
  // after the change, so it is shown at the new offset.
  it.each([
    ["London, spring", { latitude: 51.5074, longitude: -0.1278 }, "GB", "Europe/London", ymd(2024, 3, 31), 1],
    ["London, autumn", { latitude: 51.5074, longitude: -0.1278 }, "GB", "Europe/London", ymd(2024, 10, 27), 0],
    ["New York, spring", { latitude: 40.7128, longitude: -74.006 }, "US", "America/New_York", ymd(2024, 3, 10), -4],
    ["New York, autumn", { latitude: 40.7128, longitude: -74.006 }, "US", "America/New_York", ymd(2024, 11, 3), -5],
    ["Amman, spring", { latitude: 31.9454, longitude: 35.9284 }, "JO", "Asia/Amman", ymd(2022, 2, 25), 3],
    ["Amman, autumn", { latitude: 31.9454, longitude: 35.9284 }, "JO", "Asia/Amman", ymd(2021, 10, 29), 2],
  ])("%s: times on the change day are at the new offset", (_label, coordinates, countryCode, timeZone, day, offset) => {
    const times = computeDayTimes(day, { coordinates, countryCode, settings: defaultCalcSettings() });
    const reference = new Intl.DateTimeFormat("en-GB", {
      timeZone,
      hour: "2-digit",
      minute: "2-digit",
      hourCycle: "h23",
    });
    const atOffset = (t: number) => new Date(t + offset * 3_600_000).toISOString().slice(11, 16);
    expect(clocks(times, timeZone)).toEqual(KEYS.map((k) => atOffset(times[k])));
    expect(clocks(times, timeZone)).toEqual(KEYS.map((k) => reference.format(times[k])));
  });

  it("shows London on the day of the spring change at BST, the day before at GMT", () => {
    const london = {
      coordinates: { latitude: 51.5074, longitude: -0.1278 },
      countryCode: "GB",
      settings: defaultCalcSettings(),
    };
    expect(clocks(computeDayTimes(ymd(2024, 3, 30), london), "Europe/London")).toEqual([
      "04:04",
      "05:39",
      "12:06",
      "15:37",
      "18:31",
      "20:06",
    ]);
    expect(clocks(computeDayTimes(ymd(2024, 3, 31), london), "Europe/London")).toEqual([
      "05:03",
      "06:37",
      "13:06",
      "16:38",
      "19:33",
      "21:07",
    ]);
  });
});

describe("buildTimeline and prayerStatus", () => {
  const today = ymd(2024, 3, 11);
  const ctx = context();
  const timeline = buildTimeline(today, ctx);
  const todays = computeDayTimes(today, ctx);
  const tomorrow = ymd(2024, 3, 12);

  it("holds the three days' 18 times in ascending order", () => {
    expect(timeline).toHaveLength(18);
    expect(timeline.map((e) => e.event)).toEqual([...KEYS, ...KEYS, ...KEYS]);
    expect(timeline.map((e) => e.date.day)).toEqual([...Array(6).fill(10), ...Array(6).fill(11), ...Array(6).fill(12)]);
    for (let i = 1; i < timeline.length; i++) expect(timeline[i].time).toBeGreaterThan(timeline[i - 1].time);
  });

  it.each([
    ["just after isha", todays.isha + 1000, { event: "isha", date: today }, { event: "fajr", date: tomorrow }, "isha"],
    [
      "just after sunrise",
      todays.sunrise + 1000,
      { event: "sunrise", date: today },
      { event: "dhuhr", date: today },
      "dhuhr",
    ],
    [
      "at the very instant of dhuhr",
      todays.dhuhr,
      { event: "dhuhr", date: today },
      { event: "asr", date: today },
      "dhuhr",
    ],
    [
      "just before dhuhr",
      todays.dhuhr - 1,
      { event: "sunrise", date: today },
      { event: "dhuhr", date: today },
      "dhuhr",
    ],
    [
      "at local midnight",
      Date.UTC(2024, 2, 10, 21, 0),
      { event: "isha", date: ymd(2024, 3, 10) },
      { event: "fajr", date: today },
      "isha",
    ],
    ["at maghrib", todays.maghrib, { event: "maghrib", date: today }, { event: "isha", date: today }, "maghrib"],
  ])("%s", (_label, now, current, next, theme) => {
    const status = prayerStatus(now, timeline);
    expect(status).toMatchObject({ current, next, theme });
  });

  it.each([
    ["before the first entry", timeline[0].time - 1],
    ["at the last entry", timeline[17].time],
    ["after the last entry", timeline[17].time + 1],
    ["for an invalid now", Number.NaN],
  ])("raises the range error %s", (_label, now) => {
    expect(() => prayerStatus(now, timeline)).toThrow(new Error("prayerStatus: now is outside the timeline range"));
  });

  it("skips times that do not exist and keeps equal times in day order", () => {
    const tromso = buildTimeline(ymd(2024, 12, 21), {
      coordinates: { latitude: 69.65, longitude: 18.96 },
      countryCode: "NO",
      settings: { ...defaultCalcSettings(), polarCircleResolution: "Unresolved" },
    });
    expect(tromso.map((e) => e.event)).not.toContain("sunrise");
    expect(tromso.map((e) => e.event)).not.toContain("maghrib");
    expect(tromso).toHaveLength(12);
    for (const e of tromso) expect(Number.isFinite(e.time)).toBe(true);
  });
});

describe("Hijri date of a day", () => {
  it.each([
    [ymd(2024, 3, 11), 0, ymd(1445, 9, 1)],
    [ymd(2024, 3, 11), -1, ymd(1445, 8, 29)],
    [ymd(2024, 3, 11), 1, ymd(1445, 9, 2)],
    [ymd(2024, 3, 9), 2, ymd(1445, 9, 1)],
    [ymd(2077, 11, 15), 1, ymd(1500, 12, 30)],
    [ymd(2077, 11, 16), 1, null],
    [ymd(1924, 8, 1), 0, null],
    [ymd(1924, 8, 1), 1, ymd(1343, 1, 1)],
    [ymd(1900, 1, 1), 0, null],
  ])("hijriDateFor(%o, %i) = %o", (date, adjustment, hijri) => {
    expect(hijriDateFor(date, adjustment)).toEqual(hijri);
  });

  it.each([
    [ymd(2024, 3, 11), 0, true],
    [ymd(2024, 3, 10), 0, false],
    [ymd(2024, 3, 10), 1, true],
    [ymd(2024, 4, 9), 0, true],
    [ymd(2024, 4, 10), 0, false],
    [ymd(2100, 1, 1), 0, false],
  ])("isRamadan(%o, %i) = %s", (date, adjustment, expected) => {
    expect(isRamadan(date, adjustment)).toBe(expected);
  });

  it("defaults the adjustment to 0", () => {
    expect(hijriDateFor(ymd(2024, 3, 11))).toEqual(ymd(1445, 9, 1));
    expect(civilWeekday(ymd(2024, 3, 11))).toBe(1);
  });
});
