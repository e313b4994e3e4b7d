// Public face of the day timetable and its Arabic formatting.
export {
  addCivilDays,
  civilWeekday,
  hasTimeZone,
  loadMoreTimeZones,
  sameCivilDate,
  whenTimeZoneLoaded,
  zoneOffsetMs,
  zonedCivilDate,
  zonedParts,
} from "./zone";
export type { ZonedParts } from "./zone";

export { buildTimeline, computeDayTimes, hijriDateFor, isRamadan, prayerStatus } from "./timetable";
export type { DayContext, DayTimes, PrayerStatus, PrayerTheme, TimelineEntry } from "./timetable";

export {
  ARABIC_DIGITS,
  GREGORIAN_MONTH_NAMES,
  HIJRI_MONTH_NAMES,
  JUMUAH_NAME,
  PRAYER_NAMES,
  WEEKDAY_NAMES,
  formatClock,
  formatCountdown,
  formatGregorianDate,
  formatHijriDate,
  prayerDisplayName,
  toNumerals,
} from "./format";
export type { ClockFormat, DisplayOptions, Numerals } from "./format";

// Shared engine types, re-exported for callers of the timetable.
export type { CivilDate, Coordinates, Instant } from "../engine/astronomy";
export type { CalcSettings } from "../engine/methods";
export type { PrayerKey } from "../engine/solver";
export type { HijriDate } from "../calendar/ummalqura";
export { PRAYER_KEYS } from "../engine/solver";
