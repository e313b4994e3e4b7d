// Public face of the prayer-time engine: the solver, its calculation methods and instants.
export { INVALID_INSTANT, isValidInstant, solarPosition, sunAltitudeAt } from "./astronomy";
export type { Coordinates, Instant } from "./astronomy";
export {
  HighLatitudeRule,
  Madhab,
  PRAYER_KEYS,
  PolarCircleResolution,
  computePrayerTimes,
  needsPolarResolution,
} from "./solver";
export type { PrayerKey } from "./solver";
export {
  CALCULATION_METHODS,
  buildParameters,
  defaultCalcSettings,
  defaultMethodForCountry,
  polarResolutionOf,
  resolveMethodId,
} from "./methods";
export type { CalcSettings } from "./methods";
