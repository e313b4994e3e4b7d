// Public face of the Umm al-Qura calendar.
export {
  DAYS_BEFORE_MONTH,
  GREGORIAN_RANGE,
  HIJRI_OFFSET,
  HIJRI_RANGE,
  MONTH_STARTS,
  bisect,
  checkGregorianRange,
  checkHijriRange,
  gregorianFromOrdinal,
  gregorianToHijri,
  gregorianToJulian,
  hijriDaysInMonth,
  hijriToGregorian,
  hijriToJulian,
  isLeap,
  isoFormat,
  jdnToOrdinal,
  jdnToRjd,
  ordinalToJdn,
  rjdToJdn,
} from "./ummalqura";
export type { DateRecord, DateTriple, HijriDate } from "./ummalqura";
