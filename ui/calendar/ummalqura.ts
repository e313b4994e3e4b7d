// Table-driven converter between Gregorian dates and the Umm al-Qura Hijri calendar,
// 1 Muharram 1343 (2 August 1924) … 30 Dhu al-Hijjah 1500 (16 November 2077). Every
// month's first day is read from MONTH_STARTS (generated from ICU's Umm al-Qura data).

import { civilFromDays, daysFromCivil, type CivilDate } from "../dates";
import { MONTH_STARTS } from "./monthStarts";

export { MONTH_STARTS };

/** A date of the Umm al-Qura calendar: the same fields as a Gregorian one. */
export type HijriDate = CivilDate;

const RJD_BASE = 2400000;
/** Julian day number of 1970-01-01, day 0 of the civil day count. */
const JDN_OF_EPOCH = 2440588;

/** Month index (counted from 1 Muharram of year 1) of 1 Muharram 1343: (1343 − 1) × 12. */
export const HIJRI_OFFSET = 16104;

export const jdnToRjd = (jdn: number): number => jdn - RJD_BASE;
export const rjdToJdn = (rjd: number): number => rjd + RJD_BASE;

/** Julian day number of a Gregorian date. */
export function gregorianToJulian(date: CivilDate): number {
  return daysFromCivil(date) + JDN_OF_EPOCH;
}

/** Gregorian date of a Julian day number. */
export function julianToGregorian(jdn: number): CivilDate {
  return civilFromDays(jdn - JDN_OF_EPOCH);
}

/** Text YYYY-MM-DD: year padded to at least four digits, month and day to two. */
export function isoFormat(year: number, month: number, day: number): string {
  return `${String(year).padStart(4, "0")}-${String(month).padStart(2, "0")}-${String(day).padStart(2, "0")}`;
}

/** Insertion point of x to the right of any equal entries of an ascending list. */
export function bisect(list: readonly number[], x: number, lo = 0, hi = list.length): number {
  if (lo < 0) throw new Error("lo must be non-negative");
  while (lo < hi) {
    const mid = Math.floor((lo + hi) / 2);
    if (x < list[mid]) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

/** [year, month, day] */
export type DateTriple = readonly [number, number, number];

function tripleOfRjd(rjd: number): DateTriple {
  const d = julianToGregorian(rjdToJdn(rjd));
  return Object.freeze([d.year, d.month, d.day] as const);
}

/**
 * First and last Gregorian date accepted: the table's first day and the day before its
 * closing entry (1924-08-02 and 2077-11-16).
 */
export const GREGORIAN_RANGE: readonly [DateTriple, DateTriple] = Object.freeze([
  tripleOfRjd(MONTH_STARTS[0]),
  tripleOfRjd(MONTH_STARTS[MONTH_STARTS.length - 1] - 1),
] as const);

/** First and last Hijri date accepted (only the years are tested; month and day have their own checks). */
export const HIJRI_RANGE: readonly [DateTriple, DateTriple] = Object.freeze([
  Object.freeze([1343, 1, 1] as const),
  Object.freeze([1500, 12, 30] as const),
] as const);

const RANGE_FIRST_TEXT = isoFormat(...GREGORIAN_RANGE[0]);
const RANGE_LAST_TEXT = isoFormat(...GREGORIAN_RANGE[1]);

const RANGE_FIRST_KEY = dateKey(...GREGORIAN_RANGE[0]);
const RANGE_LAST_KEY = dateKey(...GREGORIAN_RANGE[1]);

/** year·10⁴ + month·10² + day: orders like the ISO text while the fields have their ISO widths. */
function dateKey(year: number, month: number, day: number): number {
  return year * 10000 + month * 100 + day;
}

/**
 * Raises "date out of range" for a Gregorian date outside GREGORIAN_RANGE. The date and
 * the bounds are compared as ISO texts; for whole-number fields of ISO width (a four-digit
 * year, two-digit month and day) the number key gives the same order without making text.
 */
export function checkGregorianRange(date: CivilDate): void {
  const { year, month, day } = date;
  const isoWidth =
    Number.isInteger(year) &&
    Number.isInteger(month) &&
    Number.isInteger(day) &&
    year >= 1000 &&
    year <= 9999 &&
    month >= 0 &&
    month <= 99 &&
    day >= 0 &&
    day <= 99;
  const outside = isoWidth
    ? dateKey(year, month, day) < RANGE_FIRST_KEY || dateKey(year, month, day) > RANGE_LAST_KEY
    : isoFormat(year, month, day) < RANGE_FIRST_TEXT || isoFormat(year, month, day) > RANGE_LAST_TEXT;
  if (outside) throw new Error("date out of range");
}

function monthIndex(year: number, month: number): number {
  return (year - 1) * 12 + month - 1 - HIJRI_OFFSET;
}

/** Days in a Hijri month, from the table. */
export function hijriDaysInMonth(year: number, month: number): number {
  const index = monthIndex(year, month);
  return MONTH_STARTS[index + 1] - MONTH_STARTS[index];
}

/** Raises the year, month or day error of a Hijri date outside the table. */
export function checkHijriRange(date: HijriDate): void {
  if (date.year < HIJRI_RANGE[0][0] || date.year > HIJRI_RANGE[1][0]) throw new Error("date out of range");
  if (!(date.month >= 1 && date.month <= 12)) throw new Error("month must be in 1..12");
  const length = hijriDaysInMonth(date.year, date.month);
  if (!(date.day >= 1 && date.day <= length)) throw new Error(`day must be in 1..${length}`);
}

/** Julian day number of a Hijri date (no range check). */
export function hijriToJulian(date: HijriDate): number {
  return MONTH_STARTS[monthIndex(date.year, date.month)] + date.day - 1 + RJD_BASE;
}

export function gregorianToHijri(date: CivilDate): HijriDate {
  checkGregorianRange(date);
  const r = jdnToRjd(gregorianToJulian(date));
  const i = bisect(MONTH_STARTS, r) - 1;
  const n = i + HIJRI_OFFSET;
  const year = Math.floor(n / 12) + 1;
  const month = n - Math.floor(n / 12) * 12 + 1;
  return { year, month, day: r - MONTH_STARTS[i] + 1 };
}

export function hijriToGregorian(date: HijriDate): CivilDate {
  checkHijriRange(date);
  return julianToGregorian(hijriToJulian(date));
}
