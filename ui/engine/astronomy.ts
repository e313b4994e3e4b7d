// Calendar and instant helpers, angle helpers and the low-precision solar theory the
// prayer-time solver is built on. Pure functions: no state, no clock, no time zone.
//
// The constants and the order of evaluation below are deliberate: prayer times are
// rounded to the minute, and a rearranged formula can move a time across a minute.

import { MS_PER_DAY, daysFromCivil, isLeapYear, type CivilDate } from "../dates";

/** Degrees, north and east positive. */
export interface Coordinates {
  latitude: number;
  longitude: number;
}

/**
 * Whole milliseconds since 1970-01-01 00:00:00 UTC, or NaN for the invalid instant
 * (a time that does not exist that day). Any comparison with NaN is false.
 */
export type Instant = number;

/** The invalid instant. */
export const INVALID_INSTANT: Instant = Number.NaN;

export const Rounding = { Nearest: "nearest", Up: "up", None: "none" } as const;
export type Rounding = (typeof Rounding)[keyof typeof Rounding];

export const Shafaq = { General: "general", Ahmer: "ahmer", Abyad: "abyad" } as const;
export type Shafaq = (typeof Shafaq)[keyof typeof Shafaq];

// ---------------------------------------------------------------------------
// Calendar and instant helpers

/** The instant of 0 h UTC of a civil date. */
export function civilDateToUtcMidnight(date: CivilDate): Instant {
  return daysFromCivil(date) * MS_PER_DAY;
}

/** False for the invalid instant. */
export function isValidInstant(instant: Instant): boolean {
  return Number.isFinite(instant);
}

/** The instant s seconds later, truncated toward zero to a whole millisecond. */
export function addSeconds(instant: Instant, seconds: number): Instant {
  return Math.trunc(instant + seconds * 1000);
}

export function addMinutes(instant: Instant, minutes: number): Instant {
  return addSeconds(instant, minutes * 60);
}

/**
 * Moves an instant to a whole minute by the seconds field of its UTC time. The
 * milliseconds below the second are left as they are.
 */
export function roundToMinute(instant: Instant, rounding: Rounding = Rounding.Nearest): Instant {
  if (rounding !== Rounding.Nearest && rounding !== Rounding.Up) return instant;
  const inMinute = instant - Math.floor(instant / 60_000) * 60_000; // NaN stays NaN
  const s = Math.floor(inMinute / 1000);
  if (rounding === Rounding.Up || s >= 30) return addSeconds(instant, 60 - s);
  return addSeconds(instant, -s);
}

// ---------------------------------------------------------------------------
// Angle helpers

export function toRadians(degrees: number): number {
  return (degrees * Math.PI) / 180;
}

export function toDegrees(radians: number): number {
  return (radians * 180) / Math.PI;
}

export function wrapToScale(value: number, scale: number): number {
  return value - scale * Math.floor(value / scale);
}

export function wrapAngle(angle: number): number {
  return wrapToScale(angle, 360);
}

/** The angle itself within [−180, 180], else reduced by whole turns (halves go up). */
export function wrapAngleSigned(angle: number): number {
  if (angle >= -180 && angle <= 180) return angle;
  return angle - 360 * Math.round(angle / 360);
}

// Trigonometry in degrees: arguments go through toRadians, inverse results through toDegrees.
const sin = (d: number): number => Math.sin(toRadians(d));
const cos = (d: number): number => Math.cos(toRadians(d));
const asin = (x: number): number => toDegrees(Math.asin(x));
const acos = (x: number): number => toDegrees(Math.acos(x));
const atan2 = (y: number, x: number): number => toDegrees(Math.atan2(y, x));
/** sin of an angle in degrees. */
export const sinDegrees = sin;
/** cos of an angle in degrees. */
export const cosDegrees = cos;
/** tan of an angle in degrees. */
export const tanDegrees = (d: number): number => Math.tan(toRadians(d));
/** atan in degrees. */
export const atanDegrees = (x: number): number => toDegrees(Math.atan(x));

// ---------------------------------------------------------------------------
// Astronomy

// Each function of the Julian century T has a twin taking the powers T² and T³ as well,
// so that a solar position raises T to each power once; the terms are the same.

export function meanSolarLongitude(T: number): number {
  return meanSolarLongitudeOf(T, T ** 2);
}

function meanSolarLongitudeOf(T: number, T2: number): number {
  const term1 = 280.4664567;
  const term2 = 36000.76983 * T;
  const term3 = 0.0003032 * T2;
  return wrapAngle(term1 + term2 + term3);
}

export function meanLunarLongitude(T: number): number {
  return wrapAngle(218.3165 + 481267.8813 * T);
}

export function ascendingLunarNodeLongitude(T: number): number {
  return ascendingLunarNodeLongitudeOf(T, T ** 2, T ** 3);
}

function ascendingLunarNodeLongitudeOf(T: number, T2: number, T3: number): number {
  const term1 = 125.04452;
  const term2 = 1934.136261 * T;
  const term3 = 0.0020708 * T2;
  const term4 = T3 / 450000;
  return wrapAngle(term1 - term2 + term3 + term4);
}

export function meanSolarAnomaly(T: number): number {
  return meanSolarAnomalyOf(T, T ** 2);
}

function meanSolarAnomalyOf(T: number, T2: number): number {
  const term1 = 357.52911;
  const term2 = 35999.05029 * T;
  const term3 = 0.0001537 * T2;
  return wrapAngle(term1 + term2 - term3);
}

export function solarEquationOfTheCenter(T: number, M: number): number {
  return solarEquationOfTheCenterOf(T, T ** 2, M);
}

function solarEquationOfTheCenterOf(T: number, T2: number, M: number): number {
  const term1 = (1.914602 - 0.004817 * T - 0.000014 * T2) * sin(M);
  const term2 = (0.019993 - 0.000101 * T) * sin(2 * M);
  const term3 = 0.000289 * sin(3 * M);
  return term1 + term2 + term3;
}

export function apparentSolarLongitude(T: number, L0: number): number {
  return apparentSolarLongitudeOf(T, T ** 2, L0);
}

function apparentSolarLongitudeOf(T: number, T2: number, L0: number): number {
  const longitude = L0 + solarEquationOfTheCenterOf(T, T2, meanSolarAnomalyOf(T, T2));
  const omega = 125.04 - 1934.136 * T;
  const lambda = longitude - 0.00569 - 0.00478 * sin(omega);
  return wrapAngle(lambda);
}

export function meanObliquityOfTheEcliptic(T: number): number {
  return meanObliquityOfTheEclipticOf(T, T ** 2, T ** 3);
}

function meanObliquityOfTheEclipticOf(T: number, T2: number, T3: number): number {
  const term1 = 23.439291;
  const term2 = 0.013004167 * T;
  const term3 = 1.639e-7 * T2;
  const term4 = 5.036e-7 * T3;
  return term1 - term2 - term3 + term4;
}

export function apparentObliquityOfTheEcliptic(T: number, epsilon0: number): number {
  const O = 125.04 - 1934.136 * T;
  return epsilon0 + 0.00256 * cos(O);
}

export function meanSiderealTime(T: number): number {
  return meanSiderealTimeOf(T, T ** 2, T ** 3);
}

function meanSiderealTimeOf(T: number, T2: number, T3: number): number {
  const JD = T * 36525 + 2451545;
  const term1 = 280.46061837;
  const term2 = 360.98564736629 * (JD - 2451545);
  const term3 = 0.000387933 * T2;
  const term4 = T3 / 38710000;
  return wrapAngle(term1 + term2 + term3 - term4);
}

export function nutationInLongitude(L0: number, Lp: number, omega: number): number {
  const term1 = (-17.2 / 3600) * sin(omega);
  const term2 = (1.32 / 3600) * sin(2 * L0);
  const term3 = (0.23 / 3600) * sin(2 * Lp);
  const term4 = (0.21 / 3600) * sin(2 * omega);
  return term1 - term2 - term3 + term4;
}

export function nutationInObliquity(L0: number, Lp: number, omega: number): number {
  const term1 = (9.2 / 3600) * cos(omega);
  const term2 = (0.57 / 3600) * cos(2 * L0);
  const term3 = (0.1 / 3600) * cos(2 * Lp);
  const term4 = (0.09 / 3600) * cos(2 * omega);
  return term1 + term2 + term3 - term4;
}

export function altitudeOfCelestialBody(phi: number, delta: number, H: number): number {
  const term1 = sin(phi) * sin(delta);
  const term2 = cos(phi) * cos(delta) * cos(H);
  return asin(term1 + term2);
}

/**
 * The transit as a fraction of the UTC day, kept within half a day of the longitude's
 * own noon estimate (it may fall below 0 or above 1 near the date line).
 */
export function approximateTransit(L: number, siderealTime: number, rightAscension: number): number {
  const m0 = wrapToScale((rightAscension - L - siderealTime) / 360, 1);
  const noon = wrapToScale((12 - L / 15) / 24, 1);
  if (m0 - noon > 0.5) return m0 - 1;
  if (noon - m0 > 0.5) return m0 + 1;
  return m0;
}

/** The transit, hours after 0 h UTC. */
export function correctedTransit(
  m0: number,
  L: number,
  siderealTime: number,
  rightAscension: number,
  previousRightAscension: number,
  nextRightAscension: number,
): number {
  const Lw = L * -1;
  const theta = wrapAngle(siderealTime + 360.985647 * m0);
  const a = wrapAngle(interpolateAngles(rightAscension, previousRightAscension, nextRightAscension, m0));
  const H = wrapAngleSigned(theta - Lw - a);
  const dm = H / -360;
  return (m0 + dm) * 24;
}

/**
 * The time at which the sun stands at altitude h0 before (afterTransit false) or after
 * the transit, hours after 0 h UTC, or NaN when the sun does not reach h0 that day.
 */
export function correctedHourAngle(
  m0: number,
  h0: number,
  coordinates: Coordinates,
  afterTransit: boolean,
  siderealTime: number,
  rightAscension: number,
  previousRightAscension: number,
  nextRightAscension: number,
  declination: number,
  previousDeclination: number,
  nextDeclination: number,
): number {
  const phi = coordinates.latitude;
  return hourAngleWithSines(
    m0,
    h0,
    sin(h0),
    sin(phi),
    cos(phi),
    coordinates.longitude * -1,
    afterTransit,
    siderealTime,
    rightAscension,
    previousRightAscension,
    nextRightAscension,
    declination,
    sin(declination),
    cos(declination),
    previousDeclination,
    nextDeclination,
  );
}

/**
 * correctedHourAngle with the sines and cosines that stay the same for a day and an
 * observer handed in (sin h0, sin φ, cos φ, sin δ2, cos δ2) and Lw = −longitude; the
 * arithmetic is the same, term for term.
 */
export function hourAngleWithSines(
  m0: number,
  h0: number,
  sinH0: number,
  sinPhi: number,
  cosPhi: number,
  Lw: number,
  afterTransit: boolean,
  siderealTime: number,
  rightAscension: number,
  previousRightAscension: number,
  nextRightAscension: number,
  declination: number,
  sinDeclination: number,
  cosDeclination: number,
  previousDeclination: number,
  nextDeclination: number,
): number {
  const term1 = sinH0 - sinPhi * sinDeclination;
  const term2 = cosPhi * cosDeclination;
  const H0 = acos(term1 / term2);
  const m = afterTransit ? m0 + H0 / 360 : m0 - H0 / 360;
  const theta = wrapAngle(siderealTime + 360.985647 * m);
  const a = wrapAngle(interpolateAngles(rightAscension, previousRightAscension, nextRightAscension, m));
  const delta = interpolate(declination, previousDeclination, nextDeclination, m);
  const H = theta - Lw - a;
  // altitudeOfCelestialBody(φ, δ, H), with cos δ kept for the correction below
  const cosDelta = cos(delta);
  const h = asin(sinPhi * sin(delta) + cosPhi * cosDelta * cos(H));
  const term3 = h - h0;
  const term4 = 360 * cosDelta * cosPhi * sin(H);
  const dm = term3 / term4;
  return (m + dm) * 24;
}

export function interpolate(y2: number, y1: number, y3: number, n: number): number {
  const a = y2 - y1;
  const b = y3 - y2;
  const c = b - a;
  return y2 + (n / 2) * (a + b + n * c);
}

export function interpolateAngles(y2: number, y1: number, y3: number, n: number): number {
  const a = wrapAngle(y2 - y1);
  const b = wrapAngle(y3 - y2);
  const c = b - a;
  return y2 + (n / 2) * (a + b + n * c);
}

/** Julian day of a Gregorian calendar date and time of day (hours, UT). */
export function julianDay(year: number, month: number, day: number, hours = 0): number {
  const Y = Math.trunc(month > 2 ? year : year - 1);
  const M = Math.trunc(month > 2 ? month : month + 12);
  const D = day + hours / 24;
  const A = Math.trunc(Y / 100);
  const B = Math.trunc(2 - A + Math.trunc(A / 4));
  const i0 = Math.trunc(365.25 * (Y + 4716));
  const i1 = Math.trunc(30.6001 * (M + 1));
  return i0 + i1 + D + B - 1524.5;
}

export function julianCentury(JD: number): number {
  return (JD - 2451545.0) / 36525;
}

/** Whole days since the winter solstice of the hemisphere, 0 … 365. */
export function daysSinceSolstice(dayOfYear: number, year: number, latitude: number): number {
  const daysInYear = isLeapYear(year) ? 366 : 365;
  if (latitude >= 0) {
    let d = dayOfYear + 10;
    if (d >= daysInYear) d -= daysInYear;
    return d;
  }
  const southernOffset = isLeapYear(year) ? 173 : 172;
  let d = dayOfYear - southernOffset;
  if (d < 0) d += daysInYear;
  return d;
}

/** The piecewise-linear seasonal curve through a, b, c, d, c, b (minutes). */
function seasonalCurve(a: number, b: number, c: number, d: number, dyy: number): number {
  if (dyy < 91) return a + ((b - a) / 91) * dyy;
  if (dyy < 137) return b + ((c - b) / 46) * (dyy - 91);
  if (dyy < 183) return c + ((d - c) / 46) * (dyy - 137);
  if (dyy < 229) return d + ((c - d) / 46) * (dyy - 183);
  if (dyy < 275) return c + ((b - c) / 46) * (dyy - 229);
  return b + ((a - b) / 91) * (dyy - 275);
}

/** Nearest integer, halves toward positive infinity. */
const roundHalfUp = (x: number): number => Math.round(x);

export function seasonAdjustedMorningTwilight(
  latitude: number,
  dayOfYear: number,
  year: number,
  sunrise: Instant,
): Instant {
  const absLat = Math.abs(latitude);
  const a = 75 + (28.65 / 55) * absLat;
  const b = 75 + (19.44 / 55) * absLat;
  const c = 75 + (32.74 / 55) * absLat;
  const d = 75 + (48.1 / 55) * absLat;
  const adjustment = seasonalCurve(a, b, c, d, daysSinceSolstice(dayOfYear, year, latitude));
  return addSeconds(sunrise, roundHalfUp(adjustment * -60));
}

export function seasonAdjustedEveningTwilight(
  latitude: number,
  dayOfYear: number,
  year: number,
  sunset: Instant,
  shafaq: Shafaq,
): Instant {
  const absLat = Math.abs(latitude);
  let a: number;
  let b: number;
  let c: number;
  let d: number;
  if (shafaq === Shafaq.Ahmer) {
    a = 62 + (17.4 / 55) * absLat;
    b = 62 - (7.16 / 55) * absLat;
    c = 62 + (5.12 / 55) * absLat;
    d = 62 + (19.44 / 55) * absLat;
  } else if (shafaq === Shafaq.Abyad) {
    a = 75 + (25.6 / 55) * absLat;
    b = 75 + (7.16 / 55) * absLat;
    c = 75 + (36.84 / 55) * absLat;
    d = 75 + (81.84 / 55) * absLat;
  } else {
    a = 75 + (25.6 / 55) * absLat;
    b = 75 + (2.05 / 55) * absLat;
    c = 75 - (9.21 / 55) * absLat;
    d = 75 + (6.14 / 55) * absLat;
  }
  const adjustment = seasonalCurve(a, b, c, d, daysSinceSolstice(dayOfYear, year, latitude));
  return addSeconds(sunset, roundHalfUp(adjustment * 60));
}

/** The sun's position for one Julian day, degrees. */
export interface SolarPosition {
  declination: number;
  rightAscension: number;
  apparentSiderealTime: number;
}

export function solarPosition(julianDayValue: number): SolarPosition {
  const T = julianCentury(julianDayValue);
  const T2 = T ** 2;
  const T3 = T ** 3;
  const L0 = meanSolarLongitudeOf(T, T2);
  const Lp = meanLunarLongitude(T);
  const omega = ascendingLunarNodeLongitudeOf(T, T2, T3);
  const lambda = apparentSolarLongitudeOf(T, T2, L0);
  const theta0 = meanSiderealTimeOf(T, T2, T3);
  const dPsi = nutationInLongitude(L0, Lp, omega);
  const dEpsilon = nutationInObliquity(L0, Lp, omega);
  const epsilon0 = meanObliquityOfTheEclipticOf(T, T2, T3);
  const epsilonApparent = apparentObliquityOfTheEcliptic(T, epsilon0);
  const sinLambda = sin(lambda);
  return {
    declination: asin(sin(epsilonApparent) * sinLambda),
    rightAscension: wrapAngle(atan2(cos(epsilonApparent) * sinLambda, cos(lambda))),
    apparentSiderealTime: theta0 + (dPsi * 3600 * cos(epsilon0 + dEpsilon)) / 3600,
  };
}

/** The astronomical functions as one namespace. */
export const Astronomy = {
  meanSolarLongitude,
  meanLunarLongitude,
  ascendingLunarNodeLongitude,
  meanSolarAnomaly,
  solarEquationOfTheCenter,
  apparentSolarLongitude,
  meanObliquityOfTheEcliptic,
  apparentObliquityOfTheEcliptic,
  meanSiderealTime,
  nutationInLongitude,
  nutationInObliquity,
  altitudeOfCelestialBody,
  approximateTransit,
  correctedTransit,
  correctedHourAngle,
  interpolate,
  interpolateAngles,
  julianDay,
  julianCentury,
  seasonAdjustedMorningTwilight,
  seasonAdjustedEveningTwilight,
  daysSinceSolstice,
} as const;

/** The sun's altitude in degrees (no refraction) at an instant for an observer. */
export function sunAltitudeAt(coordinates: Coordinates, instant: Instant): number {
  const position = solarPosition(instant / MS_PER_DAY + 2440587.5);
  const hourAngle = position.apparentSiderealTime + coordinates.longitude - position.rightAscension;
  return altitudeOfCelestialBody(coordinates.latitude, position.declination, hourAngle);
}
