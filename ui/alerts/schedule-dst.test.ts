import { describe, expect, it } from "vitest";
import { CITIES } from "../places";
import { defaultSettings, locationFromCity, type Settings } from "../state";
import { addCivilDays, type CivilDate } from "../dates";
import { computeDayTimes } from "../timetable";
import { buildAlarms, scheduleOptions, type Alarm } from "./schedule";

// A week of alarms around each clock change of 2024 in two places with summer time. Node's
// own time-zone data stands as the independent witness of the local date and clock.

const PRAYERS = ["fajr", "dhuhr", "asr", "maghrib", "isha"] as const;
const HOUR = 3_600_000;

function city(id: string) {
  const found = CITIES.find((c) => c.id === id);
  if (!found) throw new Error(`no city ${id}`);
  return locationFromCity(found);
}

function localParts(instant: number, timeZone: string) {
  const parts = new Intl.DateTimeFormat("en-GB", {
    timeZone,
    year: "numeric",
    month: "2-digit",
    day: "2-digit",
    hour: "2-digit",
    minute: "2-digit",
    hourCycle: "h23",
  }).formatToParts(instant);
  const get = (type: string) => parts.find((p) => p.type === type)?.value ?? "";
  return { date: `${get("year")}-${get("month")}-${get("day")}`, clock: `${get("hour")}:${get("minute")}` };
}

const isoDate = (d: CivilDate) => `${d.year}-${String(d.month).padStart(2, "0")}-${String(d.day).padStart(2, "0")}`;
const minutesOf = (clock: string) => Number(clock.slice(0, 2)) * 60 + Number(clock.slice(3, 5));
// Minutes between two clock readings, folded into (-12 h, 12 h].
const clockShift = (from: string, to: string) => ((minutesOf(to) - minutesOf(from) + 36 * 60) % (24 * 60)) - 12 * 60;

describe.each([
  // place, first day of the week, first day on the new clock, shift of the clock
  ["cairo", { year: 2024, month: 4, day: 23 }, { year: 2024, month: 4, day: 26 }, 60],
  ["cairo", { year: 2024, month: 10, day: 29 }, { year: 2024, month: 11, day: 1 }, -60],
  ["london", { year: 2024, month: 3, day: 28 }, { year: 2024, month: 3, day: 31 }, 60],
  ["london", { year: 2024, month: 10, day: 24 }, { year: 2024, month: 10, day: 27 }, -60],
] as const)("a week of alarms in %s from %o across the clock change", (id, start, changeDay, shift) => {
  const location = city(id);
  const settings: Settings = { ...defaultSettings(), numerals: "latn", clock: "24h" };
  const options = scheduleOptions(settings, location, 7);
  const days = Array.from({ length: 7 }, (_, i) => addCivilDays(start, i));
  // Half a day before the first day begins anywhere: every alarm of the week is still ahead.
  const now = Date.UTC(start.year, start.month - 1, start.day) - 12 * HOUR;
  const adhans = buildAlarms(now, start, options).filter((a) => a.kind === "adhan");

  const on = (day: CivilDate) => adhans.filter((a) => localParts(a.triggerAt, location.timeZone).date === isoDate(day));

  it("has each day's five prayers once, at the day's computed instants", () => {
    expect(adhans).toHaveLength(35);
    expect(new Set(adhans.map((a) => a.id)).size).toBe(35);
    for (const day of days) {
      const times = computeDayTimes(day, options);
      const alarms: Alarm[] = on(day);
      expect(
        alarms.map((a) => a.event),
        isoDate(day),
      ).toEqual([...PRAYERS]);
      for (const alarm of alarms) expect(alarm.triggerAt).toBe(times[alarm.event as (typeof PRAYERS)[number]]);
    }
  });

  it("moves the clock in the bodies from the day of the change on, not the instants", () => {
    // The witness agrees on which day the change falls.
    const noon = (d: CivilDate) => Date.UTC(d.year, d.month - 1, d.day, 12);
    const offset = (d: CivilDate) => clockShift("12:00", localParts(noon(d), location.timeZone).clock);
    expect(offset(changeDay) - offset(addCivilDays(changeDay, -1))).toBe(shift);

    for (let i = 1; i < days.length; i++) {
      const [before, after] = [on(days[i - 1]), on(days[i])];
      for (let p = 0; p < PRAYERS.length; p++) {
        const label = `${PRAYERS[p]} ${isoDate(days[i])}`;
        const shown = (a: Alarm) => a.body.split(" ").pop() ?? "";
        // The body shows the local clock of its own instant.
        expect(shown(after[p]), label).toBe(localParts(after[p].triggerAt, location.timeZone).clock);
        // Prayer times drift by minutes a day; only the change day adds the hour.
        const expected = isoDate(days[i]) === isoDate(changeDay) ? shift : 0;
        expect(Math.abs(clockShift(shown(before[p]), shown(after[p])) - expected), label).toBeLessThanOrEqual(4);
        expect(Math.abs(after[p].triggerAt - before[p].triggerAt - 24 * HOUR), label).toBeLessThanOrEqual(4 * 60_000);
      }
    }
  });
});
