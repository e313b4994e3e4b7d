// The day shown on the main screen: everything that changes only with the place's date,
// the place, the calculation settings or the Hijri adjustment, and the status at a moment.

import { addCivilDays, civilWeekday, sameCivilDate, type CivilDate } from "../dates";
import type { HijriDate } from "../calendar";
import {
  CALCULATION_METHODS,
  INVALID_INSTANT,
  resolveMethodId,
  type CalcSettings,
  type PolarCircleResolution,
} from "../engine";
import type { Location } from "../state";
import {
  buildTimeline,
  computeDayTimes,
  hijriDateFor,
  isRamadan,
  polarRuleFor,
  prayerStatus,
  type DayTimes,
  type PrayerStatus,
  type TimelineEntry,
} from "../timetable";

/** Everything that changes only with the date, the place, `calc` or the Hijri adjustment. */
export interface DayModel {
  key: string;
  calc: CalcSettings;
  today: CivilDate;
  times: DayTimes;
  timeline: TimelineEntry[];
  /** The next day's fajr (the end of this day's night), or the invalid instant. */
  nextFajr: number;
  hijri: HijriDate | null;
  /** The civil day is in Ramadan by the adjusted Hijri calendar. */
  ramadan: boolean;
  weekday: number;
  methodName: string;
  /** The polar-circle rule that placed today's times, or null when the sun rises and sets. */
  polar: PolarCircleResolution | null;
}

function placeKey(p: Location): string {
  return `${p.cityId}|${p.latitude}|${p.longitude}|${p.country}|${p.timeZone}`;
}

function computeDay(
  today: CivilDate,
  place: Location,
  calc: CalcSettings,
  hijriAdjustment: number,
  key: string,
): DayModel {
  const context = {
    coordinates: { latitude: place.latitude, longitude: place.longitude },
    settings: calc,
    countryCode: place.country,
    hijriAdjustment,
  };
  let times: DayTimes;
  let timeline: TimelineEntry[];
  let polar: PolarCircleResolution | null = null;
  try {
    times = computeDayTimes(today, context);
    timeline = buildTimeline(today, context);
    polar = polarRuleFor(today, context);
  } catch (error) {
    // A stored place the solver cannot use: show the day without times rather than nothing.
    console.warn("prayer times could not be computed:", error);
    const x = INVALID_INSTANT;
    times = { fajr: x, sunrise: x, dhuhr: x, asr: x, maghrib: x, isha: x };
    timeline = [];
  }
  const tomorrow = addCivilDays(today, 1);
  const nextFajr = timeline.find((e) => e.event === "fajr" && sameCivilDate(e.date, tomorrow))?.time;
  return {
    key,
    calc,
    today,
    times,
    timeline,
    nextFajr: nextFajr ?? INVALID_INSTANT,
    hijri: hijriDateFor(today, hijriAdjustment),
    ramadan: isRamadan(today, hijriAdjustment),
    weekday: civilWeekday(today),
    methodName: CALCULATION_METHODS[resolveMethodId(calc, place.country)].name,
    polar,
  };
}

/** The previous model when nothing it depends on changed, else a new one. */
export function dayModelFor(
  previous: DayModel | null,
  today: CivilDate,
  place: Location,
  calc: CalcSettings,
  hijriAdjustment: number,
): DayModel {
  const key = `${today.year}-${today.month}-${today.day}|${placeKey(place)}|${hijriAdjustment}`;
  if (previous && previous.key === key && previous.calc === calc) return previous;
  return computeDay(today, place, calc, hijriAdjustment, key);
}

/** The current and next event at a moment, or null when the timeline cannot tell. */
export function statusAt(now: number, timeline: TimelineEntry[]): PrayerStatus | null {
  try {
    return prayerStatus(now, timeline);
  } catch (error) {
    if (timeline.length > 0) console.warn("prayer status failed:", error);
    return null;
  }
}
