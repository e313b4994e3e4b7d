// Table-driven converter between Gregorian dates and the Umm al-Qura Hijri calendar,
// 1 Muharram 1343 (2 August 1924) … 30 Dhu al-Hijjah 1500 (16 November 2077). Every
// month's first day is read from MONTH_STARTS (generated from ICU's Umm al-Qura data).

import { MONTH_STARTS } from "./monthStarts";

export { MONTH_STARTS };

/** A date record {year, month 1–12, day}; serves for both calendars. */
export interface DateRecord {
  year: number;
  month: number;
  day: number;
}

/** A date of the Umm al-Qura calendar. */
export type HijriDate = DateRecord;

const RJD_BASE = 2400000;
const ORDINAL_BASE = 1721425;

/** Month index (counted from 1 Muharram of year 1) of 1 Muharram 1343: (1343 − 1) × 12. */
export const HIJRI_OFFSET = 16104;

/** Days of a common year before month 1 … 12; index 0 is a placeholder. */
export const DAYS_BEFORE_MONTH: readonly number[] = Object.freeze([
  -1, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334,
]);

export const isLeap = (year: number): boolean => year % 4 === 0 && (year % 100 !== 0 || year % 400 === 0);

export const jdnToOrdinal = (jdn: number): number => jdn - ORDINAL_BASE;
export const ordinalToJdn = (ordinal: number): number => ordinal + ORDINAL_BASE;
export const jdnToRjd = (jdn: number): number => jdn - RJD_BASE;
export const rjdToJdn = (rjd: number): number => rjd + RJD_BASE;

/** Gregorian ordinal (1 = 1 January of year 1) → Gregorian date. */
export function gregorianFromOrdinal(n: number): DateRecord {
  let rest = n - 1;
  const n400 = Math.floor(rest / 146097);
  rest -= n400 * 146097;
  const n100 = Math.floor(rest / 36524);
  rest -= n100 * 36524;
  const n4 = Math.floor(rest / 1461);
  rest -= n4 * 1461;
  const n1 = Math.floor(rest / 365);
  rest -= n1 * 365;
  const year = n400 * 400 + n100 * 100 + n4 * 4 + n1 + 1;
  if (n1 === 4 || n100 === 4) return { year: year - 1, month: 12, day: 31 };
  const leap = n1 === 3 && (n4 !== 24 || n100 === 3);
  let month = (rest + 50) >> 5;
  const before = (m: number): number => DAYS_BEFORE_MONTH[m] + (m > 2 && leap ? 1 : 0);
  if (before(month) > rest) month -= 1;
  return { year, month, day: rest - before(month) + 1 };
}

/** Julian day number of a Gregorian date. */
export function gregorianToJulian(date: DateRecord): number {
  const { year, month, day } = date;
  const y = year - 1;
  const ordinal =
    y * 365 +
    Math.floor(y / 4) -
    Math.floor(y / 100) +
    Math.floor(y / 400) +
    DAYS_BEFORE_MONTH[month] +
    (month > 2 && isLeap(year) ? 1 : 0) +
    day;
  return ordinal + ORDINAL_BASE;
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
  const d = gregorianFromOrdinal(jdnToOrdinal(rjdToJdn(rjd)));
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
export function checkGregorianRange(date: DateRecord): void {
  const { year, month, day } = date;
  const isoWidth =
    Number.isInteger(year) && Number.isInteger(month) && Number.isInteger(day) &&
    year >= 1000 && year <= 9999 && month >= 0 && month <= 99 && day >= 0 && day <= 99;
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
export function checkHijriRange(date: DateRecord): void {
  if (date.year < HIJRI_RANGE[0][0] || date.year > HIJRI_RANGE[1][0]) throw new Error("date out of range");
  if (!(date.month >= 1 && date.month <= 12)) throw new Error("month must be in 1..12");
  const length = hijriDaysInMonth(date.year, date.month);
  if (!(date.day >= 1 && date.day <= length)) throw new Error(`day must be in 1..${length}`);
}

/** Julian day number of a Hijri date (no range check). */
export function hijriToJulian(date: DateRecord): number {
  return MONTH_STARTS[monthIndex(date.year, date.month)] + date.day - 1 + RJD_BASE;
}

export function gregorianToHijri(date: DateRecord): HijriDate {
  checkGregorianRange(date);
  const r = jdnToRjd(gregorianToJulian(date));
  const i = bisect(MONTH_STARTS, r) - 1;
  const n = i + HIJRI_OFFSET;
  const year = Math.floor(n / 12) + 1;
  const month = n - Math.floor(n / 12) * 12 + 1;
  return { year, month, day: r - MONTH_STARTS[i] + 1 };
}

export function hijriToGregorian(date: HijriDate): DateRecord {
  checkHijriRange(date);
  return gregorianFromOrdinal(jdnToOrdinal(hijriToJulian(date)));
}
