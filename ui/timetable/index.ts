// Public face of the day timetable and its Arabic formatting.
export {
  hasTimeZone,
  loadMoreTimeZones,
  whenTimeZoneLoaded,
  zoneOffsetMs,
  zonedCivilDate,
  zonedParts,
  zonedWallClock,
} from "./zone";
export type { ZonedParts } from "./zone";
export { buildTimeline, computeDayTimes, hijriDateFor, isRamadan, polarRuleFor, prayerStatus } from "./timetable";
export { NIGHT_TIME_NAMES, nightTimes } from "./night";
export type { NightTimes } from "./night";
export type { DayContext, DayTimes, PrayerStatus, PrayerTheme, TimelineEntry } from "./timetable";
export {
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
export type { ClockFormat, Numerals } from "./format";
