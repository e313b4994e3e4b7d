// Public face of the civil-date arithmetic.
export {
  MS_PER_DAY,
  addCivilDays,
  civilFromDays,
  civilWeekday,
  daysFromCivil,
  isLeapYear,
  ordinalDayOfYear,
  sameCivilDate,
  weekdayFromDays,
} from "./civil";
export type { CivilDate } from "./civil";
