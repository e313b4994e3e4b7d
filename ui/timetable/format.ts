// Arabic names, digits, clock, countdown and date lines.

import type { CivilDate } from "../dates";
import type { Instant, PrayerKey } from "../engine";
import type { HijriDate } from "../calendar";
import { zonedParts } from "./zone";

/** "arab" (Arabic-Indic digits, the default) or any other value for Western digits ("latn"). */
export type Numerals = "arab" | "latn";
/** "12h" (the default) or "24h". */
export type ClockFormat = "12h" | "24h";

export interface DisplayOptions {
  /** IANA zone name; absent = the machine's zone. */
  timeZone?: string | null;
  numerals?: Numerals;
  clock?: ClockFormat;
}

export const PRAYER_NAMES: Readonly<Record<PrayerKey, string>> = Object.freeze({
  fajr: "الفجر",
  sunrise: "الشروق",
  dhuhr: "الظهر",
  asr: "العصر",
  maghrib: "المغرب",
  isha: "العشاء",
});

/** Sunday first. */
export const WEEKDAY_NAMES: readonly string[] = Object.freeze([
  "الأحد",
  "الاثنين",
  "الثلاثاء",
  "الأربعاء",
  "الخميس",
  "الجمعة",
  "السبت",
]);

/** January first. */
export const GREGORIAN_MONTH_NAMES: readonly string[] = Object.freeze([
  "يناير",
  "فبراير",
  "مارس",
  "أبريل",
  "مايو",
  "يونيو",
  "يوليو",
  "أغسطس",
  "سبتمبر",
  "أكتوبر",
  "نوفمبر",
  "ديسمبر",
]);

/** Muharram first. */
export const HIJRI_MONTH_NAMES: readonly string[] = Object.freeze([
  "محرم",
  "صفر",
  "ربيع الأول",
  "ربيع الآخر",
  "جمادى الأولى",
  "جمادى الآخرة",
  "رجب",
  "شعبان",
  "رمضان",
  "شوال",
  "ذو القعدة",
  "ذو الحجة",
]);

/** The Arabic-Indic digits for 0 … 9. */
export const ARABIC_DIGITS = "٠١٢٣٤٥٦٧٨٩";

/** Name of Friday's dhuhr. */
export const JUMUAH_NAME = "الجمعة";
const FRIDAY = 5;

/** The value's decimal text, with ASCII digits turned into Arabic-Indic ones for "arab". */
export function toNumerals(value: number | string, numerals: Numerals = "arab"): string {
  const text = typeof value === "number" ? String(value) : value;
  if (numerals !== "arab") return text;
  let out = "";
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    out += code >= 48 && code <= 57 ? ARABIC_DIGITS[code - 48] : text[i];
  }
  return out;
}

/** The Arabic name of a time; dhuhr on a Friday (weekday 5) is "الجمعة". */
export function prayerDisplayName(event: PrayerKey, weekday?: number | null): string {
  if (event === "dhuhr" && weekday === FRIDAY) return JUMUAH_NAME;
  return PRAYER_NAMES[event];
}

const two = (n: number): string => (n < 10 ? `0${n}` : String(n));

/** Placeholder for an instant that does not exist that day. */
const INVALID_CLOCK = "--:--";

/** Clock text of an instant in the options' zone: "٥:٠٧ ص" (12h) or "٠٥:٠٧" (24h). */
export function formatClock(instant: Instant, options: DisplayOptions = {}): string {
  if (!Number.isFinite(instant)) return INVALID_CLOCK;
  const { hour, minute } = zonedParts(instant, options.timeZone);
  const numerals = options.numerals ?? "arab";
  if (options.clock === "24h") return toNumerals(`${two(hour)}:${two(minute)}`, numerals);
  const h12 = hour % 12 === 0 ? 12 : hour % 12;
  return `${toNumerals(`${h12}:${two(minute)}`, numerals)} ${hour < 12 ? "ص" : "م"}`;
}

/** hh:mm:ss of a duration; negative durations show 00:00:00, hours are not capped. */
export function formatCountdown(ms: number, numerals: Numerals = "arab"): string {
  const s = Math.max(0, Math.floor(ms / 1000));
  const hours = Math.floor(s / 3600);
  const minutes = Math.floor((s % 3600) / 60);
  const seconds = s % 60;
  return toNumerals(`${two(hours)}:${two(minutes)}:${two(seconds)}`, numerals);
}

/** "الاثنين ١١ مارس ٢٠٢٤" */
export function formatGregorianDate(date: CivilDate, weekday: number, numerals: Numerals = "arab"): string {
  return `${WEEKDAY_NAMES[weekday]} ${toNumerals(date.day, numerals)} ${GREGORIAN_MONTH_NAMES[date.month - 1]} ${toNumerals(date.year, numerals)}`;
}

/** "١ رمضان ١٤٤٥ هـ" */
export function formatHijriDate(hijri: HijriDate, numerals: Numerals = "arab"): string {
  return `${toNumerals(hijri.day, numerals)} ${HIJRI_MONTH_NAMES[hijri.month - 1]} ${toNumerals(hijri.year, numerals)} هـ`;
}
