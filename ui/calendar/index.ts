// Public face of the Umm al-Qura calendar.
export { gregorianToHijri, hijriDaysInMonth, hijriToGregorian } from "./ummalqura";
export type { HijriDate } from "./ummalqura";
