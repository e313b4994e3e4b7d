// A month of day timetables: the civil or Hijri month's days and each day's six times,
// taken from the same day timetable the main screen and the alarms use.

import { addCivilDays, civilWeekday, sameCivilDate, type CivilDate } from "../dates";
import { hijriDaysInMonth, hijriToGregorian, type HijriDate } from "../calendar";
import type { CalcSettings, Instant } from "../engine";
import {
  GREGORIAN_MONTH_NAMES,
  HIJRI_MONTH_NAMES,
  computeDayTimes,
  hijriDateFor,
  toNumerals,
  type DayContext,
  type DayTimes,
  type Numerals,
} from "../timetable";

export type MonthKind = "civil" | "hijri";

/** A civil month, or a Hijri month of the Umm al-Qura calendar. */
export interface MonthRef {
  kind: MonthKind;
  year: number;
  /** 1–12 */
  month: number;
}

/** The place a month is computed for (the settings' location has these fields). */
export interface MonthPlace {
  latitude: number;
  longitude: number;
  country: string;
}

export interface MonthRow {
  date: CivilDate;
  /** 0 = Sunday … 6 = Saturday */
  weekday: number;
  /** With the user's adjustment; null outside the calendar's range. */
  hijri: HijriDate | null;
  times: DayTimes;
  /** The next day's fajr: the end of this day's night. */
  nextFajr: Instant;
  today: boolean;
  friday: boolean;
  ramadan: boolean;
}

const FRIDAY = 5;

/** The month of a kind that holds a civil date, or null when the Hijri calendar does not reach it. */
export function monthContaining(date: CivilDate, kind: MonthKind, hijriAdjustment = 0): MonthRef | null {
  if (kind === "civil") return { kind, year: date.year, month: date.month };
  const hijri = hijriDateFor(date, hijriAdjustment);
  return hijri ? { kind, year: hijri.year, month: hijri.month } : null;
}

/** The month `delta` months after (or before) a month of the same kind. */
export function shiftMonth(ref: MonthRef, delta: number): MonthRef {
  const index = ref.year * 12 + (ref.month - 1) + delta;
  return { kind: ref.kind, year: Math.floor(index / 12), month: (index % 12) + 1 };
}

/**
 * The civil dates of a month, first to last. A Hijri month's days are those whose Hijri date,
 * with the user's adjustment, falls in it. Null for a Hijri month outside the calendar's table.
 */
export function monthDays(ref: MonthRef, hijriAdjustment = 0): CivilDate[] | null {
  let first: CivilDate;
  let length: number;
  if (ref.kind === "civil") {
    first = { year: ref.year, month: ref.month, day: 1 };
    const next = shiftMonth(ref, 1);
    length = Math.round((Date.UTC(next.year, next.month - 1, 1) - Date.UTC(ref.year, ref.month - 1, 1)) / 86_400_000);
  } else {
    try {
      first = addCivilDays(hijriToGregorian({ year: ref.year, month: ref.month, day: 1 }), -hijriAdjustment);
      length = hijriDaysInMonth(ref.year, ref.month);
    } catch {
      return null;
    }
  }
  return Array.from({ length }, (_, i) => addCivilDays(first, i));
}

/** The day context of the settings' place and choices, as the main screen and the alarms build it. */
export function placeContext(place: MonthPlace, calc: CalcSettings, hijriAdjustment: number): DayContext {
  return {
    coordinates: { latitude: place.latitude, longitude: place.longitude },
    settings: calc,
    countryCode: place.country,
    hijriAdjustment,
  };
}

/** One row per day of the month, or null when the month cannot be shown. */
export function monthRows(ref: MonthRef, context: DayContext, today: CivilDate): MonthRow[] | null {
  const days = monthDays(ref, context.hijriAdjustment ?? 0);
  return days ? dayRows(days, context, today) : null;
}

/** One row per date of a run of consecutive days (at least one). */
export function dayRows(days: readonly CivilDate[], context: DayContext, today: CivilDate): MonthRow[] {
  // one day more: the last night ends at the next day's fajr
  const times = [...days, addCivilDays(days[days.length - 1], 1)].map((date) => computeDayTimes(date, context));
  return days.map((date, i) => {
    const weekday = civilWeekday(date);
    const hijri = hijriDateFor(date, context.hijriAdjustment ?? 0);
    return {
      date,
      weekday,
      hijri,
      times: times[i],
      nextFajr: times[i + 1].fajr,
      today: sameCivilDate(date, today),
      friday: weekday === FRIDAY,
      ramadan: hijri?.month === 9,
    };
  });
}

/** "مارس ٢٠٢٤" or "رمضان ١٤٤٥ هـ". */
export function monthTitle(ref: MonthRef, numerals: Numerals): string {
  if (ref.kind === "civil") return `${GREGORIAN_MONTH_NAMES[ref.month - 1]} ${toNumerals(ref.year, numerals)}`;
  return `${HIJRI_MONTH_NAMES[ref.month - 1]} ${toNumerals(ref.year, numerals)} هـ`;
}

/**
 * The months of the other calendar that a month's days fall in: «شعبان – رمضان ١٤٤٥ هـ» under
 * a civil month, «مارس – أبريل ٢٠٢٤» under a Hijri one. Empty where the Hijri calendar does not reach.
 */
export function otherCalendarSpan(rows: readonly MonthRow[], kind: MonthKind, numerals: Numerals): string {
  if (rows.length === 0) return "";
  const ends = [rows[0], rows[rows.length - 1]].map((row) =>
    kind === "civil"
      ? row.hijri && { name: HIJRI_MONTH_NAMES[row.hijri.month - 1], year: row.hijri.year }
      : { name: GREGORIAN_MONTH_NAMES[row.date.month - 1], year: row.date.year },
  );
  const [first, last] = ends;
  if (!first || !last) return "";
  const suffix = kind === "civil" ? " هـ" : "";
  const year = (y: number) => `${toNumerals(y, numerals)}${suffix}`;
  if (first.name === last.name && first.year === last.year) return `${first.name} ${year(first.year)}`;
  if (first.year === last.year) return `${first.name} – ${last.name} ${year(first.year)}`;
  return `${first.name} ${toNumerals(first.year, numerals)} – ${last.name} ${year(last.year)}`;
}

/** Whether a month holds a civil date. */
export function monthHolds(ref: MonthRef, date: CivilDate, hijriAdjustment = 0): boolean {
  const holding = monthContaining(date, ref.kind, hijriAdjustment);
  return holding !== null && holding.year === ref.year && holding.month === ref.month;
}
