// The Qibla from a place: the great-circle direction and distance to the Kaaba, the times of a
// day when the sun stands in that direction or opposite it, and the yearly moments when the sun
// is overhead the Kaaba. The sun's position is the engine's own.

import { addCivilDays, type CivilDate } from "../dates";
import { solarPosition, type Coordinates, type Instant } from "../engine";
import { zonedWallClock } from "../timetable";

export const KAABA: Coordinates = Object.freeze({ latitude: 21.4225, longitude: 39.8262 });
/** Mean Earth radius (IUGG), km. */
export const EARTH_RADIUS_KM = 6371.0088;
/** Closer than this to the Kaaba or to its antipode, no single direction is meaningful. */
const NO_DIRECTION_KM = 1;

export type QiblaDirection =
  | { kind: "direction"; bearing: number; distanceKm: number }
  /** At the Kaaba: every direction is towards it. */
  | { kind: "kaaba"; distanceKm: number }
  /** At its antipode: every direction leads to it equally. */
  | { kind: "antipode"; distanceKm: number };

const RAD = Math.PI / 180;
const DEG = 180 / Math.PI;
const wrap360 = (a: number) => ((a % 360) + 360) % 360;
const wrap180 = (a: number) => wrap360(a + 180) - 180;

/** Great-circle initial bearing (degrees from true north, clockwise) and distance to the Kaaba. */
export function qiblaDirection(place: Coordinates): QiblaDirection {
  const φ1 = place.latitude * RAD;
  const φ2 = KAABA.latitude * RAD;
  const Δλ = (KAABA.longitude - place.longitude) * RAD;
  // haversine: well conditioned for short and long distances alike
  const h = Math.sin((φ2 - φ1) / 2) ** 2 + Math.cos(φ1) * Math.cos(φ2) * Math.sin(Δλ / 2) ** 2;
  const distanceKm = 2 * EARTH_RADIUS_KM * Math.asin(Math.min(1, Math.sqrt(h)));
  if (distanceKm < NO_DIRECTION_KM) return { kind: "kaaba", distanceKm };
  if (Math.PI * EARTH_RADIUS_KM - distanceKm < NO_DIRECTION_KM) return { kind: "antipode", distanceKm };
  const y = Math.sin(Δλ) * Math.cos(φ2);
  const x = Math.cos(φ1) * Math.sin(φ2) - Math.sin(φ1) * Math.cos(φ2) * Math.cos(Δλ);
  return { kind: "direction", bearing: wrap360(Math.atan2(y, x) * DEG), distanceKm };
}

const julianDayOf = (instant: Instant) => instant / 86_400_000 + 2440587.5;

/** The sun's azimuth (degrees from true north, clockwise) and altitude (degrees) seen from a place. */
export function sunDirection(instant: Instant, place: Coordinates): { azimuth: number; altitude: number } {
  const { declination, rightAscension, apparentSiderealTime } = solarPosition(julianDayOf(instant));
  const H = (apparentSiderealTime + place.longitude - rightAscension) * RAD;
  const δ = declination * RAD;
  const φ = place.latitude * RAD;
  const altitude = Math.asin(Math.sin(φ) * Math.sin(δ) + Math.cos(φ) * Math.cos(δ) * Math.cos(H)) * DEG;
  const azimuth = Math.atan2(
    -Math.cos(δ) * Math.sin(H),
    Math.cos(φ) * Math.sin(δ) - Math.sin(φ) * Math.cos(δ) * Math.cos(H),
  );
  return { azimuth: wrap360(azimuth * DEG), altitude };
}

const STEP_MS = 2 * 60_000;

/** Refines a sign change of `f` between a and b to the second. */
function bisect(f: (t: number) => number, a: number, b: number): number {
  let fa = f(a);
  while (b - a > 1000) {
    const m = (a + b) / 2;
    const fm = f(m);
    if (Math.sign(fm) === Math.sign(fa)) {
      a = m;
      fa = fm;
    } else b = m;
  }
  return Math.round((a + b) / 2 / 1000) * 1000;
}

/**
 * The instants in [from, to) when the sun, above the horizon, stands at an azimuth, ascending.
 * Exact to the second.
 */
export function sunAtAzimuth(place: Coordinates, azimuth: number, from: Instant, to: Instant): Instant[] {
  const f = (t: number) => wrap180(sunDirection(t, place).azimuth - azimuth);
  const found: Instant[] = [];
  let t0 = from;
  let f0 = f(t0);
  for (let t1 = from + STEP_MS; t0 < to; t1 += STEP_MS) {
    const end = Math.min(t1, to);
    const f1 = f(end);
    // a sign change near 0, not the jump from +180 to −180 on the far side
    if (f0 !== f1 && Math.sign(f0) !== Math.sign(f1) && Math.abs(f0) < 90 && Math.abs(f1) < 90) {
      const t = bisect(f, t0, end);
      if (sunDirection(t, place).altitude > 0) found.push(t);
    }
    t0 = end;
    f0 = f1;
  }
  return found;
}

/** The sun's transit over a meridian nearest to an instant. */
export function solarTransit(longitude: number, near: Instant): Instant {
  let t = near;
  for (let i = 0; i < 5; i++) {
    const { rightAscension, apparentSiderealTime } = solarPosition(julianDayOf(t));
    const H = wrap180(apparentSiderealTime + longitude - rightAscension);
    // the hour angle grows about 360.9856° a day relative to the sun's 0.9856°
    t -= (H / 360) * 86_400_000;
  }
  return Math.round(t / 1000) * 1000;
}

/**
 * The next moment after `after` when the sun stands overhead the Kaaba: the Kaaba's noon on the
 * day the sun's declination is nearest its latitude, twice a year (late May and mid July).
 */
export function nextSunOverKaaba(after: Instant): Instant {
  const noonOf = (dayStart: number) =>
    solarTransit(KAABA.longitude, dayStart + 12 * 3_600_000 - (KAABA.longitude / 15) * 3_600_000);
  const gap = (t: Instant) => solarPosition(julianDayOf(t)).declination - KAABA.latitude;
  const first = Math.floor(after / 86_400_000) * 86_400_000;
  let previousNoon = noonOf(first - 86_400_000);
  let previousGap = gap(previousNoon);
  for (let day = first; day < first + 400 * 86_400_000; day += 86_400_000) {
    const noon = noonOf(day);
    const g = gap(noon);
    if (Math.sign(g) !== Math.sign(previousGap)) {
      const nearest = Math.abs(g) < Math.abs(previousGap) ? noon : previousNoon;
      // when the nearer noon has passed, so has this crossing's moment: on to the next
      if (nearest > after) return nearest;
    }
    previousNoon = noon;
    previousGap = g;
  }
  throw new Error("no overhead sun within a year");
}

/** The instants of a civil day's start and end (next day's start) in a time zone. */
export function zonedDayBounds(date: CivilDate, timeZone: string | null | undefined): [Instant, Instant] {
  const start = (d: CivilDate) => zonedWallClock(d, 0, timeZone);
  return [start(date), start(addCivilDays(date, 1))];
}

export interface QiblaSunTimes {
  /** The sun in the Qibla's direction: shadows point away from it. */
  toward: Instant[];
  /** The sun opposite: shadows point to it. */
  away: Instant[];
}

/** A civil day's times, in the place's zone, when the sun stands in the Qibla's direction or opposite. */
export function qiblaSunTimes(
  place: Coordinates,
  bearing: number,
  date: CivilDate,
  timeZone: string | null | undefined,
): QiblaSunTimes {
  const [from, to] = zonedDayBounds(date, timeZone);
  return {
    toward: sunAtAzimuth(place, bearing, from, to),
    away: sunAtAzimuth(place, (bearing + 180) % 360, from, to),
  };
}
