import { beforeAll, describe, expect, it } from "vitest";
import { addCivilDays, type CivilDate } from "../dates";
import { PolarCircleResolution, type CalcSettings } from "../engine";
import { defaultSettings, type Location, type Settings } from "../state";
import { computeDayTimes, loadMoreTimeZones, polarRuleFor, type DayTimes } from "../timetable";
import { ALARM_SLOTS, alarmId, buildAlarms, scheduleOptions } from "./schedule";

// Inside the Arctic circle: polar night in winter, midnight sun in summer.
const TROMSO: Location = {
  cityId: "tromso",
  name: "Tromsø",
  latitude: 69.6496,
  longitude: 18.957,
  country: "NO",
  timeZone: "Europe/Oslo",
};
const LONGYEARBYEN: Location = {
  cityId: "longyearbyen",
  name: "Longyearbyen",
  latitude: 78.2232,
  longitude: 15.6469,
  country: "NO",
  timeZone: "Arctic/Longyearbyen",
};
const FIRST: CivilDate = { year: 2026, month: 1, day: 1 };
const DAYS = 365;
const ORDER = ["fajr", "sunrise", "dhuhr", "asr", "maghrib", "isha"] as const;
const FIVE = ["fajr", "dhuhr", "asr", "maghrib", "isha"] as const;

function settingsFor(calc: Partial<CalcSettings>): Settings {
  const base = defaultSettings();
  return { ...base, calc: { ...base.calc, ...calc } };
}

const year = Array.from({ length: DAYS }, (_, i) => addCivilDays(FIRST, i));

beforeAll(() => loadMoreTimeZones());

describe.each([
  ["Tromsø", TROMSO],
  ["Longyearbyen", LONGYEARBYEN],
])("a year at %s", (_name, place) => {
  it.each([
    [PolarCircleResolution.AqrabYaum, "shafi"],
    [PolarCircleResolution.AqrabBalad, "shafi"],
    [PolarCircleResolution.AqrabYaum, "hanafi"],
    [PolarCircleResolution.AqrabBalad, "hanafi"],
  ] as const)(
    "with %s (%s, the country's method): five prayers every day, in order, each with its alarm",
    (rule, madhab) => {
      const settings = settingsFor({ polarCircleResolution: rule, madhab });
      const options = scheduleOptions(settings, place, DAYS);
      const alarms = buildAlarms(Date.UTC(2025, 11, 31), FIRST, options);
      const byId = new Map(alarms.map((a) => [a.id, a]));
      expect(byId.size).toBe(alarms.length);

      let previous: DayTimes | null = null;
      for (const date of year) {
        const times = computeDayTimes(date, options);
        const day = `${date.month}/${date.day}`;
        const instants = ORDER.map((key) => times[key]);
        for (const [i, t] of instants.entries()) expect(Number.isFinite(t), `${day} ${ORDER[i]}`).toBe(true);
        for (let i = 1; i < instants.length; i++) {
          expect(instants[i], `${day} ${ORDER[i]} after ${ORDER[i - 1]}`).toBeGreaterThan(instants[i - 1]);
        }
        if (previous) expect(times.fajr, `${day} fajr after the night before's isha`).toBeGreaterThan(previous.isha);
        for (const prayer of FIVE) {
          const alarm = byId.get(alarmId(date, ALARM_SLOTS[`${prayer}:main`]));
          expect(alarm?.triggerAt, `${day} ${prayer} alarm`).toBe(times[prayer]);
          expect(alarm?.kind).toBe("adhan");
        }
        previous = times;
      }
    },
  );

  it("resolves the polar night and the midnight sun, and leaves every other day as computed without a rule", () => {
    const withRule = scheduleOptions(settingsFor({}), place, 1);
    const without = scheduleOptions(settingsFor({ polarCircleResolution: "Unresolved" }), place, 1);
    const resolved = year.filter((date) => polarRuleFor(date, withRule) !== null);
    for (const date of [
      { year: 2026, month: 12, day: 21 },
      { year: 2026, month: 6, day: 21 },
    ]) {
      expect(polarRuleFor(date, withRule)).toBe("AqrabYaum");
      expect(polarRuleFor(date, without)).toBe("Unresolved");
    }
    expect(polarRuleFor({ year: 2026, month: 3, day: 20 }, withRule)).toBeNull();
    expect(resolved.length).toBeGreaterThan(100);
    for (const date of year) {
      if (polarRuleFor(date, withRule) !== null) continue;
      expect(computeDayTimes(date, withRule), `${date.month}/${date.day}`).toEqual(computeDayTimes(date, without));
    }
  });

  it("without a rule, the polar night has no sunrise and no maghrib, and no maghrib alarm", () => {
    const options = scheduleOptions(settingsFor({ polarCircleResolution: "Unresolved" }), place, 1);
    const solstice = { year: 2026, month: 12, day: 21 };
    const times = computeDayTimes(solstice, options);
    expect([times.sunrise, times.maghrib]).toEqual([Number.NaN, Number.NaN]);
    const alarms = buildAlarms(Date.UTC(2026, 11, 20, 23), solstice, options);
    expect(alarms.map((a) => a.event)).not.toContain("maghrib");
  });
});
