// What «تصدير» writes: the days of the chosen range and the file's name.

import { daysFromCivil, type CivilDate } from "../dates";
import { monthContaining, monthDays, monthTitle, shiftMonth, type MonthKind, type MonthRef } from "./monthTable";

export type ExportRange = "month" | "three" | "rest" | "year";
export type ExportFormat = "ics" | "csv";

export const RANGE_NAMES: Record<ExportRange, string> = {
  month: "هذا الشهر",
  three: "الأشهر الثلاثة القادمة",
  rest: "بقية السنة",
  year: "سنة كاملة",
};

/** The days of `count` months from `first` on; a month beyond the Hijri table ends the run. */
function monthsFrom(first: MonthRef, count: number, hijriAdjustment: number): CivilDate[] {
  const days: CivilDate[] = [];
  for (let i = 0; i < count; i++) {
    const month = monthDays(shiftMonth(first, i), hijriAdjustment);
    if (!month) break;
    days.push(...month);
  }
  return days;
}

/**
 * The civil dates a range covers, in the calendar of the shown month: the shown month; it and
 * the two after it; today to the year's end; or every month of `year`. Null when none can be
 * computed (a Hijri year beyond the calendar's table).
 */
export function rangeDays(
  range: ExportRange,
  shown: MonthRef,
  today: CivilDate,
  year: number,
  hijriAdjustment = 0,
): CivilDate[] | null {
  const kind = shown.kind;
  let days: CivilDate[];
  switch (range) {
    case "month":
      days = monthsFrom(shown, 1, hijriAdjustment);
      break;
    case "three":
      days = monthsFrom(shown, 3, hijriAdjustment);
      break;
    case "rest": {
      const current = monthContaining(today, kind, hijriAdjustment);
      if (!current) return null;
      const from = daysFromCivil(today);
      days = monthsFrom(current, 13 - current.month, hijriAdjustment).filter((d) => daysFromCivil(d) >= from);
      break;
    }
    case "year":
      days = monthsFrom({ kind, year, month: 1 }, 12, hijriAdjustment);
      break;
  }
  return days.length > 0 ? days : null;
}

/** Years offered for a whole year: a few back, several ahead, as far as the calendar reaches. */
export function offeredYears(kind: MonthKind, today: CivilDate, hijriAdjustment = 0): number[] {
  const current = monthContaining(today, kind, hijriAdjustment)?.year ?? today.year;
  const years: number[] = [];
  for (let y = current - 2; y <= current + 8; y++) {
    if (monthDays({ kind, year: y, month: 1 }, hijriAdjustment)) years.push(y);
  }
  return years;
}

/** «مواقيت الصلاة - لندن - مارس 2024.ics»: Western digits, nothing a file name cannot hold. */
export function exportFileName(
  placeName: string,
  range: ExportRange,
  shown: MonthRef,
  today: CivilDate,
  year: number,
  format: ExportFormat,
  hijriAdjustment = 0,
): string {
  const suffix = shown.kind === "hijri" ? " هـ" : "";
  let span: string;
  switch (range) {
    case "month":
      span = monthTitle(shown, "latn");
      break;
    case "three":
      span = `${monthTitle(shown, "latn")} إلى ${monthTitle(shiftMonth(shown, 2), "latn")}`;
      break;
    case "rest":
      span = `بقية ${monthContaining(today, shown.kind, hijriAdjustment)?.year ?? today.year}${suffix}`;
      break;
    case "year":
      span = `${year}${suffix}`;
      break;
  }
  const name = `مواقيت الصلاة - ${placeName} - ${span}`.replace(/[/\\:*?"<>|\p{Cc}]/gu, "-");
  return `${name}.${format}`;
}
