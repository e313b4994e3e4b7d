// The prayer-time solver: one civil date, one observer and one parameter record give
// the day's seven instants. Pure: reads only its arguments, never a time zone.

import {
  Rounding,
  Shafaq,
  addMinutes,
  addSeconds,
  approximateTransit,
  atanDegrees,
  civilDateToUtcMidnight,
  correctedTransit,
  cosDegrees,
  hourAngleWithSines,
  julianDay,
  roundToMinute,
  seasonAdjustedEveningTwilight,
  seasonAdjustedMorningTwilight,
  sinDegrees,
  solarPosition,
  tanDegrees,
  type Coordinates,
  type Instant,
  type SolarPosition,
} from "./astronomy";
import { addCivilDays, ordinalDayOfYear, type CivilDate } from "../dates";

export const Madhab = { Shafi: "shafi", Hanafi: "hanafi" } as const;
export type Madhab = (typeof Madhab)[keyof typeof Madhab];

/** The asr shadow factor of a madhab: Shafi 1, Hanafi 2; anything else raises "Invalid Madhab". */
export function shadowLength(madhab: Madhab): number {
  if (madhab === Madhab.Shafi) return 1;
  if (madhab === Madhab.Hanafi) return 2;
  throw new Error("Invalid Madhab");
}

export type HighLatitudeRule = "middleofthenight" | "seventhofthenight" | "twilightangle";

/** SeventhOfTheNight above latitude 48 (signed), else MiddleOfTheNight. */
export function recommendedHighLatitudeRule(coordinates: Coordinates): HighLatitudeRule {
  return coordinates.latitude > 48 ? "seventhofthenight" : "middleofthenight";
}

export const HighLatitudeRule = {
  MiddleOfTheNight: "middleofthenight",
  SeventhOfTheNight: "seventhofthenight",
  TwilightAngle: "twilightangle",
  recommended: recommendedHighLatitudeRule,
} as const;

export const PolarCircleResolution = {
  AqrabBalad: "AqrabBalad",
  AqrabYaum: "AqrabYaum",
  Unresolved: "Unresolved",
} as const;
export type PolarCircleResolution = (typeof PolarCircleResolution)[keyof typeof PolarCircleResolution];

/** Minutes for each of the six times. */
export interface PrayerAdjustments {
  fajr: number;
  sunrise: number;
  dhuhr: number;
  asr: number;
  maghrib: number;
  isha: number;
}

export const PRAYER_KEYS = ["fajr", "sunrise", "dhuhr", "asr", "maghrib", "isha"] as const;
export type PrayerKey = (typeof PRAYER_KEYS)[number];

function zeroAdjustments(): PrayerAdjustments {
  return { fajr: 0, sunrise: 0, dhuhr: 0, asr: 0, maghrib: 0, isha: 0 };
}

/** The solver's whole configuration. */
export class CalculationParameters {
  /** Method name; the solver tests it only for "MoonsightingCommittee". */
  method: string;
  fajrAngle: number;
  ishaAngle: number;
  /** When > 0, isha is this many minutes after sunset. */
  ishaInterval: number;
  /** When non-zero, maghrib is the time the sun reaches this depression (within bounds). */
  maghribAngle: number;
  madhab: Madhab = Madhab.Shafi;
  highLatitudeRule: HighLatitudeRule = HighLatitudeRule.MiddleOfTheNight;
  /** The user's adjustments, minutes. */
  adjustments: PrayerAdjustments = zeroAdjustments();
  /** The method's own adjustments, minutes. */
  methodAdjustments: PrayerAdjustments = zeroAdjustments();
  polarCircleResolution: PolarCircleResolution = PolarCircleResolution.Unresolved;
  rounding: Rounding = Rounding.Nearest;
  shafaq: Shafaq = Shafaq.General;

  constructor(method: string | null | undefined, fajrAngle = 0, ishaAngle = 0, ishaInterval = 0, maghribAngle = 0) {
    this.method = method ?? "Other";
    this.fajrAngle = fajrAngle;
    this.ishaAngle = ishaAngle;
    this.ishaInterval = ishaInterval;
    this.maghribAngle = maghribAngle;
  }

  /** The fractions of the night that bound fajr and isha under the high-latitude rule. */
  nightPortions(): { fajr: number; isha: number } {
    switch (this.highLatitudeRule) {
      case HighLatitudeRule.MiddleOfTheNight:
        return { fajr: 1 / 2, isha: 1 / 2 };
      case HighLatitudeRule.SeventhOfTheNight:
        return { fajr: 1 / 7, isha: 1 / 7 };
      case HighLatitudeRule.TwilightAngle:
        return { fajr: this.fajrAngle / 60, isha: this.ishaAngle / 60 };
      default:
        throw new Error(
          `Invalid high latitude rule found when attempting to compute night portions: ${this.highLatitudeRule}`,
        );
    }
  }
}

// Solar positions depend on nothing but the Julian day. The last few are kept (frozen, so
// that no caller can change a shared one): the consecutive days of a timetable, and the
// same day at many places, then compute each position once. Results are the same numbers.
const POSITION_SLOTS = 16;
const positionDays = new Float64Array(POSITION_SLOTS).fill(Number.NaN);
const positionValues: SolarPosition[] = [];

function solarPositionOf(jd: number): SolarPosition {
  if (!Number.isFinite(jd)) return solarPosition(jd);
  const slot = Math.floor(jd) & (POSITION_SLOTS - 1);
  if (positionDays[slot] === jd) return positionValues[slot];
  const position = Object.freeze(solarPosition(jd));
  positionDays[slot] = jd;
  positionValues[slot] = position;
  return position;
}

const SUN_ALTITUDE = -50 / 60;
const SIN_SUN_ALTITUDE = sinDegrees(SUN_ALTITUDE);

/** The sun's events for one civil date at one observer, hours after 0 h UTC of the date. */
export class SolarTime {
  readonly observer: Coordinates;
  readonly solar: SolarPosition;
  readonly prevSolar: SolarPosition;
  readonly nextSolar: SolarPosition;
  readonly approxTransit: number;
  readonly transit: number;
  // Values that stay the same for every hour angle of the day.
  private readonly sinPhi: number;
  private readonly cosPhi: number;
  private readonly sinDeclination: number;
  private readonly cosDeclination: number;
  private sunriseHours: number | undefined;
  private sunsetHours: number | undefined;

  /**
   * `prevSolar`, `solar`, `nextSolar` — the solar positions of the day before, the day and
   * the day after, when the caller already has them (they are the same for every observer).
   */
  constructor(
    date: CivilDate,
    coordinates: Coordinates,
    prevSolar?: SolarPosition,
    solar?: SolarPosition,
    nextSolar?: SolarPosition,
  ) {
    this.observer = coordinates;
    if (prevSolar && solar && nextSolar) {
      this.prevSolar = prevSolar;
      this.solar = solar;
      this.nextSolar = nextSolar;
    } else {
      const jd = julianDay(date.year, date.month, date.day, 0);
      this.solar = solarPositionOf(jd);
      this.prevSolar = solarPositionOf(jd - 1);
      this.nextSolar = solarPositionOf(jd + 1);
    }
    const m0 = approximateTransit(coordinates.longitude, this.solar.apparentSiderealTime, this.solar.rightAscension);
    this.approxTransit = m0;
    this.transit = correctedTransit(
      m0,
      coordinates.longitude,
      this.solar.apparentSiderealTime,
      this.solar.rightAscension,
      this.prevSolar.rightAscension,
      this.nextSolar.rightAscension,
    );
    this.sinPhi = sinDegrees(coordinates.latitude);
    this.cosPhi = cosDegrees(coordinates.latitude);
    this.sinDeclination = sinDegrees(this.solar.declination);
    this.cosDeclination = cosDegrees(this.solar.declination);
  }

  /** Hours of sunrise (the sun at −50′ before transit); NaN when it does not rise. */
  get sunrise(): number {
    if (this.sunriseHours === undefined) this.sunriseHours = this.altitudeTime(SUN_ALTITUDE, SIN_SUN_ALTITUDE, false);
    return this.sunriseHours;
  }

  /** Hours of sunset (the sun at −50′ after transit); NaN when it does not set. */
  get sunset(): number {
    if (this.sunsetHours === undefined) this.sunsetHours = this.altitudeTime(SUN_ALTITUDE, SIN_SUN_ALTITUDE, true);
    return this.sunsetHours;
  }

  /** Hours (or NaN) at which the sun stands at `angle` degrees before or after transit. */
  hourAngle(angle: number, afterTransit: boolean): number {
    return this.altitudeTime(angle, sinDegrees(angle), afterTransit);
  }

  private altitudeTime(angle: number, sinAngle: number, afterTransit: boolean): number {
    return hourAngleWithSines(
      this.approxTransit,
      angle,
      sinAngle,
      this.sinPhi,
      this.cosPhi,
      this.observer.longitude * -1,
      afterTransit,
      this.solar.apparentSiderealTime,
      this.solar.rightAscension,
      this.prevSolar.rightAscension,
      this.nextSolar.rightAscension,
      this.solar.declination,
      this.sinDeclination,
      this.cosDeclination,
      this.prevSolar.declination,
      this.nextSolar.declination,
    );
  }

  /** Hours of asr for a shadow factor. */
  afternoon(shadowLengthValue: number): number {
    const tangent = Math.abs(this.observer.latitude - this.solar.declination);
    const inverse = shadowLengthValue + tanDegrees(tangent);
    const angle = atanDegrees(1.0 / inverse);
    return this.hourAngle(angle, true);
  }
}

/** Fractional hours split into whole hours, minutes and seconds. */
export class ClockParts {
  readonly hours: number;
  readonly minutes: number;
  readonly seconds: number;

  constructor(h: number) {
    this.hours = Math.floor(h);
    this.minutes = Math.floor((h - this.hours) * 60);
    this.seconds = Math.floor((h - (this.hours + this.minutes / 60)) * 3600);
  }

  /** The instant on a civil date (0 h UTC plus these parts); invalid for NaN or infinite hours. */
  utcDate(date: CivilDate): Instant {
    return utcInstant(civilDateToUtcMidnight(date), this.hours, this.minutes, this.seconds);
  }
}

function utcInstant(midnight: number, hours: number, minutes: number, seconds: number): Instant {
  const t = midnight + hours * 3_600_000 + minutes * 60_000 + seconds * 1000;
  return Number.isFinite(t) ? t : Number.NaN;
}

/** The instant at `h` hours after 0 h UTC of the day whose midnight is given. */
function instantOfHours(midnight: number, h: number): Instant {
  const hours = Math.floor(h);
  const minutes = Math.floor((h - hours) * 60);
  const seconds = Math.floor((h - (hours + minutes / 60)) * 3600);
  return utcInstant(midnight, hours, minutes, seconds);
}

export interface ResolvedSolarDays {
  date: CivilDate;
  tomorrow: CivilDate;
  coordinates: Coordinates;
  solarTime: SolarTime;
  tomorrowSolarTime: SolarTime;
}

// The shortest time between asr and the transit or sunset that keeps the times apart and in order
// after the methods' own minute adjustments, hours.
const MIN_ASR_GAP = 10 / 60;

/**
 * The sun rises and sets, and stands high enough at noon for the shadow rule of asr: close
 * to the polar night that rule gives asr right at the transit or after sunset.
 */
function isUsable(solarTime: SolarTime): boolean {
  if (Number.isNaN(solarTime.sunrise) || Number.isNaN(solarTime.sunset)) return false;
  const asr = solarTime.afternoon(shadowLength(Madhab.Shafi));
  return asr >= solarTime.transit + MIN_ASR_GAP && asr <= solarTime.sunset - MIN_ASR_GAP;
}

/** The sun does not rise or set today, or does not rise tomorrow: the day needs a polar-circle resolution. */
function sunIsMissing(today: SolarTime, tomorrow: SolarTime): boolean {
  return !isUsable(today) || Number.isNaN(tomorrow.sunrise);
}

/**
 * Whether the solver resolves this day by the polar-circle resolution (when one is set):
 * the sun does not rise or set on the date, or does not rise on the next.
 */
export function needsPolarResolution(coordinates: Coordinates, date: CivilDate): boolean {
  const jd = julianDay(date.year, date.month, date.day, 0);
  const today = solarPositionOf(jd);
  const tomorrow = solarPositionOf(jd + 1);
  return sunIsMissing(
    new SolarTime(date, coordinates, solarPositionOf(jd - 1), today, tomorrow),
    new SolarTime(date, coordinates, today, tomorrow, solarPositionOf(jd + 2)),
  );
}

/** The nearest day (±1, ±2, … ±183) on which the sun rises and sets here, or null. */
export function nearestDayResolution(coordinates: Coordinates, date: CivilDate): ResolvedSolarDays | null {
  for (let offset = 1; offset <= 183; offset++) {
    for (const candidate of [offset, -offset]) {
      const day = addCivilDays(date, candidate);
      const tomorrow = addCivilDays(day, 1);
      const solarTime = new SolarTime(day, coordinates);
      const tomorrowSolarTime = new SolarTime(tomorrow, coordinates);
      if (isUsable(solarTime) && isUsable(tomorrowSolarTime)) {
        return { date, tomorrow, coordinates, solarTime, tomorrowSolarTime };
      }
    }
  }
  return null;
}

/** The nearest latitude (half-degree steps down to ±64.5) at which the sun rises and sets, or null. */
export function nearestLatitudeResolution(
  coordinates: Coordinates,
  date: CivilDate,
  latitude: number,
): ResolvedSolarDays | null {
  for (;;) {
    const at: Coordinates = { latitude, longitude: coordinates.longitude };
    const tomorrow = addCivilDays(date, 1);
    const solarTime = new SolarTime(date, at);
    const tomorrowSolarTime = new SolarTime(tomorrow, at);
    if (isUsable(solarTime) && isUsable(tomorrowSolarTime)) {
      return { date, tomorrow, coordinates: at, solarTime, tomorrowSolarTime };
    }
    if (!(Math.abs(latitude) >= 65)) return null;
    latitude -= Math.sign(latitude) * 0.5;
  }
}

export function resolvePolarCircle(
  resolution: PolarCircleResolution,
  date: CivilDate,
  coordinates: Coordinates,
): ResolvedSolarDays {
  const fallback = (): ResolvedSolarDays => {
    const tomorrow = addCivilDays(date, 1);
    return {
      date,
      tomorrow,
      coordinates,
      solarTime: new SolarTime(date, coordinates),
      tomorrowSolarTime: new SolarTime(tomorrow, coordinates),
    };
  };
  if (resolution === PolarCircleResolution.AqrabYaum) {
    return nearestDayResolution(coordinates, date) ?? fallback();
  }
  if (resolution === PolarCircleResolution.AqrabBalad) {
    const latitude = coordinates.latitude - Math.sign(coordinates.latitude) * 0.5;
    return nearestLatitudeResolution(coordinates, date, latitude) ?? fallback();
  }
  return fallback();
}

/** The solver's result: seven instants (any may be invalid) and the inputs. */
export interface PrayerTimesResult {
  fajr: Instant;
  sunrise: Instant;
  dhuhr: Instant;
  asr: Instant;
  sunset: Instant;
  maghrib: Instant;
  isha: Instant;
  coordinates: Coordinates;
  date: CivilDate;
  calculationParameters: CalculationParameters;
}

function totalAdjustment(parameters: CalculationParameters, key: PrayerKey): number {
  const user = (parameters.adjustments as unknown as Record<string, unknown> | undefined)?.[key];
  const method = (parameters.methodAdjustments as unknown as Record<string, unknown> | undefined)?.[key];
  return (typeof user === "number" ? user : 0) + (typeof method === "number" ? method : 0);
}

/** The day's prayer times at an observer. Only the date's year, month and day enter. */
export function computePrayerTimes(
  coordinates: Coordinates,
  date: CivilDate,
  parameters: CalculationParameters,
): PrayerTimesResult {
  const midnight = civilDateToUtcMidnight(date);
  const tomorrowMidnight = midnight + 86_400_000;
  const moonsighting = parameters.method === "MoonsightingCommittee";
  const latitude = coordinates.latitude;

  // 1–3: the sun's events, resolved near the poles when asked to. Today's and tomorrow's
  // solar times share the positions of today and tomorrow.
  const jd = julianDay(date.year, date.month, date.day, 0);
  const yesterdayPosition = solarPositionOf(jd - 1);
  const todayPosition = solarPositionOf(jd);
  const tomorrowPosition = solarPositionOf(jd + 1);
  let solarTime = new SolarTime(date, coordinates, yesterdayPosition, todayPosition, tomorrowPosition);
  let dhuhr = instantOfHours(midnight, solarTime.transit);
  let sunrise = instantOfHours(midnight, solarTime.sunrise);
  let sunset = instantOfHours(midnight, solarTime.sunset);
  // (the date argument is not read when the positions are given)
  let tomorrowSolarTime = new SolarTime(date, coordinates, todayPosition, tomorrowPosition, solarPositionOf(jd + 2));
  if (
    sunIsMissing(solarTime, tomorrowSolarTime) &&
    parameters.polarCircleResolution !== PolarCircleResolution.Unresolved
  ) {
    const resolved = resolvePolarCircle(parameters.polarCircleResolution, date, coordinates);
    solarTime = resolved.solarTime;
    tomorrowSolarTime = resolved.tomorrowSolarTime;
    dhuhr = instantOfHours(midnight, solarTime.transit);
    sunrise = instantOfHours(midnight, solarTime.sunrise);
    sunset = instantOfHours(midnight, solarTime.sunset);
  }

  // 4: asr.
  const asr = instantOfHours(midnight, solarTime.afternoon(shadowLength(parameters.madhab)));

  // 5: the night, from sunset to the next sunrise, in seconds.
  const tomorrowSunrise = instantOfHours(tomorrowMidnight, tomorrowSolarTime.sunrise);
  const night = (tomorrowSunrise - sunset) / 1000;

  // 6: fajr, bounded by the night portion or the seasonal curve.
  let fajr = instantOfHours(midnight, solarTime.hourAngle(-1 * parameters.fajrAngle, false));
  if (moonsighting && latitude >= 55) {
    fajr = addSeconds(sunrise, -1 * (night / 7));
  }
  const safeFajr = moonsighting
    ? seasonAdjustedMorningTwilight(latitude, ordinalDayOfYear(date), date.year, sunrise)
    : addSeconds(sunrise, -1 * (parameters.nightPortions().fajr * night));
  if (Number.isNaN(fajr) || safeFajr > fajr) fajr = safeFajr;

  // 7: isha, by interval or by angle bounded like fajr.
  let isha: Instant;
  if (parameters.ishaInterval > 0) {
    isha = addMinutes(sunset, parameters.ishaInterval);
  } else {
    isha = instantOfHours(midnight, solarTime.hourAngle(-1 * parameters.ishaAngle, true));
    if (moonsighting && latitude >= 55) {
      isha = addSeconds(sunset, night / 7);
    }
    const safeIsha = moonsighting
      ? seasonAdjustedEveningTwilight(latitude, ordinalDayOfYear(date), date.year, sunset, parameters.shafaq)
      : addSeconds(sunset, parameters.nightPortions().isha * night);
    if (Number.isNaN(isha) || safeIsha < isha) isha = safeIsha;
  }

  // 8: maghrib, at the maghrib angle when that lies between sunset and isha.
  let maghrib = sunset;
  if (parameters.maghribAngle) {
    const angleBased = instantOfHours(midnight, solarTime.hourAngle(-1 * parameters.maghribAngle, true));
    if (sunset < angleBased && isha > angleBased) maghrib = angleBased;
  }

  // 9–10: adjustments, then the minute rounding.
  const rounding = parameters.rounding as Rounding;
  return {
    fajr: roundToMinute(addMinutes(fajr, totalAdjustment(parameters, "fajr")), rounding),
    sunrise: roundToMinute(addMinutes(sunrise, totalAdjustment(parameters, "sunrise")), rounding),
    dhuhr: roundToMinute(addMinutes(dhuhr, totalAdjustment(parameters, "dhuhr")), rounding),
    asr: roundToMinute(addMinutes(asr, totalAdjustment(parameters, "asr")), rounding),
    sunset: roundToMinute(sunset, rounding),
    maghrib: roundToMinute(addMinutes(maghrib, totalAdjustment(parameters, "maghrib")), rounding),
    isha: roundToMinute(addMinutes(isha, totalAdjustment(parameters, "isha")), rounding),
    coordinates,
    date,
    calculationParameters: parameters,
  };
}
