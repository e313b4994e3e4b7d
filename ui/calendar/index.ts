// Public face of the Umm al-Qura calendar.
export {
  GREGORIAN_RANGE,
  HIJRI_OFFSET,
  HIJRI_RANGE,
  MONTH_STARTS,
  bisect,
  checkGregorianRange,
  checkHijriRange,
  gregorianToHijri,
  gregorianToJulian,
  hijriDaysInMonth,
  hijriToGregorian,
  hijriToJulian,
  julianToGregorian,
  isoFormat,
  jdnToRjd,
  rjdToJdn,
} from "./ummalqura";
export type { DateTriple, HijriDate } from "./ummalqura";
