// The day timetable at the user's place: six instants per day, the timeline around
// today, the current and next prayer, and the Hijri date with the user's adjustment.

import { addCivilDays, type CivilDate } from "../dates";
import {
  PRAYER_KEYS,
  buildParameters,
  computePrayerTimes,
  needsPolarResolution,
  polarResolutionOf,
  type CalcSettings,
  type Coordinates,
  type Instant,
  type PolarCircleResolution,
  type PrayerKey,
} from "../engine";
import { gregorianToHijri, type HijriDate } from "../calendar";

/** Everything a day's timetable depends on. */
export interface DayContext {
  /** In practice the settings' location record. */
  coordinates: Coordinates;
  settings: CalcSettings;
  /** The location's country code. */
  countryCode?: string | null;
  /** Whole days added to the date before the Hijri conversion; absent = 0. */
  hijriAdjustment?: number | null;
}

/** The six times of one day; any may be the invalid instant (NaN). */
export interface DayTimes {
  fajr: Instant;
  sunrise: Instant;
  dhuhr: Instant;
  asr: Instant;
  maghrib: Instant;
  isha: Instant;
}

export interface TimelineEntry {
  event: PrayerKey;
  /** Always a valid instant. */
  time: Instant;
  /** The date whose timetable it came from. */
  date: CivilDate;
}

export type PrayerTheme = "fajr" | "dhuhr" | "asr" | "maghrib" | "isha";

export interface PrayerStatus {
  current: TimelineEntry;
  next: TimelineEntry;
  theme: PrayerTheme;
}

/** The Hijri date of a day with the user's adjustment, or null outside the calendar's range. */
export function hijriDateFor(date: CivilDate, adjustment = 0): HijriDate | null {
  try {
    return gregorianToHijri(adjustment === 0 ? date : addCivilDays(date, adjustment));
  } catch {
    return null;
  }
}

export function isRamadan(date: CivilDate, adjustment = 0): boolean {
  return hijriDateFor(date, adjustment)?.month === 9;
}

/** The six times of a day for the user's place and settings. */
export function computeDayTimes(date: CivilDate, context: DayContext): DayTimes {
  // Ramadan is looked up only when it can change the parameters.
  const inRamadan = (): boolean => isRamadan(date, context.hijriAdjustment ?? 0);
  const parameters = buildParameters(context.settings, context.countryCode, context.coordinates, inRamadan);
  const r = computePrayerTimes(context.coordinates, date, parameters);
  return { fajr: r.fajr, sunrise: r.sunrise, dhuhr: r.dhuhr, asr: r.asr, maghrib: r.maghrib, isha: r.isha };
}

/**
 * The polar-circle resolution that placed a day's times when the sun does not rise or set
 * there that day ("Unresolved" when the user chose none), or null on an ordinary day.
 */
export function polarRuleFor(date: CivilDate, context: DayContext): PolarCircleResolution | null {
  return needsPolarResolution(context.coordinates, date) ? polarResolutionOf(context.settings) : null;
}

/** Yesterday's, today's and tomorrow's valid times, ascending (ties keep day and event order). */
export function buildTimeline(today: CivilDate, context: DayContext): TimelineEntry[] {
  const entries: TimelineEntry[] = [];
  for (const offset of [-1, 0, 1]) {
    const date = addCivilDays(today, offset);
    const times = computeDayTimes(date, context);
    for (const event of PRAYER_KEYS) {
      const time = times[event];
      if (Number.isFinite(time)) entries.push({ event, time, date });
    }
  }
  return entries.sort((a, b) => a.time - b.time);
}

/** The last entry at or before now, the one after it, and the sky theme. */
export function prayerStatus(now: Instant, timeline: readonly TimelineEntry[]): PrayerStatus {
  let r = -1;
  while (r + 1 < timeline.length && timeline[r + 1].time <= now) r++;
  if (r < 0 || r === timeline.length - 1) throw new Error("prayerStatus: now is outside the timeline range");
  const current = timeline[r];
  return {
    current,
    next: timeline[r + 1],
    theme: current.event === "sunrise" ? "dhuhr" : current.event,
  };
}
