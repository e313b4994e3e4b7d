// Public face of the Umm al-Qura calendar.
export { gregorianToHijri } from "./ummalqura";
export type { HijriDate } from "./ummalqura";
