import { describe, expect, it } from "vitest";
import {
  Rounding,
  Shafaq,
  addSeconds,
  approximateTransit,
  correctedHourAngle,
  daysSinceSolstice,
  isValidInstant,
  julianDay,
  roundToMinute,
  seasonAdjustedEveningTwilight,
  seasonAdjustedMorningTwilight,
  solarPosition,
  wrapAngle,
  wrapAngleSigned,
} from "./astronomy";

const at = (iso: string) => Date.parse(iso);

describe("julianDay", () => {
  it.each([
    [2000, 1, 1, 12, 2451545.0],
    [2024, 3, 11, 0, 2460380.5],
    [1999, 1, 1, 0, 2451179.5], // January and February count as months 13 and 14 of the year before
    [1999, 2, 28, 6, 2451237.75],
    [2024, 2, 29, 0, 2460369.5],
  ])("julianDay(%i, %i, %i, %i) = %d", (y, m, d, h, expected) => {
    expect(julianDay(y, m, d, h)).toBe(expected);
  });
});

describe("angle helpers", () => {
  it.each([
    [-30, 330],
    [720, 0],
    [360.5, 0.5],
  ])("wrapAngle(%d) = %d", (angle, expected) => expect(wrapAngle(angle)).toBeCloseTo(expected, 12));

  it.each([
    [190, -170],
    [-190, 170],
    [540, -180],
    [-540, -180],
    [180, 180],
    [-180, -180],
  ])("wrapAngleSigned(%d) = %d", (angle, expected) => expect(wrapAngleSigned(angle)).toBe(expected));
});

describe("approximateTransit keeps the transit within half a day of the longitude's noon", () => {
  it.each([
    // longitude, sidereal time, right ascension, expected fraction of the UTC day
    [178, 0, 177.496, -0.0014],
    [-178, 0, 182.504, 1.0014],
    [0, 0, 0, 0], // estimate 0.5 away: not shifted
    [90, 0, 360, 0.75], // 0.5 the other way: not shifted
    [39.8262, 0, 100, 0.1671],
  ])("approximateTransit(%d, %d, %d) ≈ %d", (L, theta, alpha, expected) => {
    expect(approximateTransit(L, theta, alpha)).toBeCloseTo(expected, 4);
  });
});

describe("correctedHourAngle", () => {
  function hourAngleAt(latitude: number, year: number, month: number, day: number, altitude: number) {
    const jd = julianDay(year, month, day);
    const [s, p, n] = [solarPosition(jd), solarPosition(jd - 1), solarPosition(jd + 1)];
    const coordinates = { latitude, longitude: 18.96 };
    const m0 = approximateTransit(coordinates.longitude, s.apparentSiderealTime, s.rightAscension);
    return correctedHourAngle(
      m0,
      altitude,
      coordinates,
      true,
      s.apparentSiderealTime,
      s.rightAscension,
      p.rightAscension,
      n.rightAscension,
      s.declination,
      p.declination,
      n.declination,
    );
  }

  it.each([
    ["sunset in polar night", 69.65, 12, 21, -50 / 60],
    ["sunset in midnight sun", 69.65, 6, 21, -50 / 60],
    ["18° twilight in a London summer night", 51.5074, 6, 21, -18],
  ])("is NaN for %s", (_label, latitude, month, day, altitude) => {
    expect(hourAngleAt(latitude, 2024, month, day, altitude)).toBeNaN();
  });

  it("is a time of day where the sun does reach the altitude", () => {
    const h = hourAngleAt(51.5074, 2024, 12, 21, -50 / 60);
    expect(h).toBeGreaterThan(13);
    expect(h).toBeLessThan(16);
  });
});

describe("daysSinceSolstice", () => {
  it.each([
    [356, 2023, 10, 1],
    [355, 2023, 10, 0],
    [1, 2024, 10, 11],
    [172, 2023, -10, 0],
    [173, 2024, -10, 0],
    [1, 2023, -10, 194],
    [1, 2024, -10, 194],
  ])("day %i of %i at latitude %d gives %i", (dayOfYear, year, latitude, expected) => {
    expect(daysSinceSolstice(dayOfYear, year, latitude)).toBe(expected);
  });
});

describe("seasonal twilight", () => {
  const sunrise = at("2023-03-22T06:00:00Z");
  it.each([
    // latitude, day of year, year, minutes before sunrise (rounded to seconds)
    [0, 1, 2023, 75 * 60],
    [0, 200, 2024, 75 * 60],
    [55, 81, 2023, 5666], // 91 days after the winter solstice: 75 + 19.44 minutes
    [55, 355, 2023, 75 * 60 + 28.65 * 60], // on the solstice: a = 75 + 28.65
    [-55, 172, 2023, 75 * 60 + 28.65 * 60], // southern solstice
  ])("morning at latitude %d on day %i of %i: %i s before sunrise", (latitude, day, year, seconds) => {
    expect(seasonAdjustedMorningTwilight(latitude, day, year, sunrise)).toBe(sunrise - seconds * 1000);
  });

  it.each([
    [Shafaq.General, 0, 75 * 60],
    [Shafaq.Ahmer, 0, 62 * 60],
    [Shafaq.Abyad, 0, 75 * 60],
    [Shafaq.General, 55, 100.6 * 60], // a = 75 + 25.6
    [Shafaq.Ahmer, 55, 79.4 * 60], // a = 62 + 17.4
    ["other", 55, 100.6 * 60],
  ])("evening with shafaq %s at latitude %d on the solstice: %i s after sunset", (shafaq, latitude, seconds) => {
    const sunset = at("2023-12-21T16:00:00Z");
    expect(seasonAdjustedEveningTwilight(latitude, 355, 2023, sunset, shafaq as Shafaq)).toBe(sunset + seconds * 1000);
  });

  it("carries an invalid sunrise through", () => {
    expect(isValidInstant(seasonAdjustedMorningTwilight(60, 10, 2024, Number.NaN))).toBe(false);
  });
});

describe("instant helpers", () => {
  it.each([
    ["2024-03-11T12:00:29Z", Rounding.Nearest, "2024-03-11T12:00:00.000Z"],
    ["2024-03-11T12:00:30Z", Rounding.Nearest, "2024-03-11T12:01:00.000Z"],
    ["2024-03-11T12:00:00Z", Rounding.Up, "2024-03-11T12:01:00.000Z"],
    ["2024-03-11T12:00:01Z", Rounding.Up, "2024-03-11T12:01:00.000Z"],
    ["2024-03-11T12:00:59Z", Rounding.Up, "2024-03-11T12:01:00.000Z"],
    ["2024-03-11T12:00:17.250Z", Rounding.None, "2024-03-11T12:00:17.250Z"],
    ["2024-03-11T12:00:44.750Z", Rounding.Nearest, "2024-03-11T12:01:00.750Z"], // milliseconds kept
    ["2024-03-11T12:00:14.750Z", Rounding.Nearest, "2024-03-11T12:00:00.750Z"],
    ["1969-12-31T23:59:45Z", Rounding.Nearest, "1970-01-01T00:00:00.000Z"],
  ])("roundToMinute(%s, %s) = %s", (input, rounding, expected) => {
    expect(new Date(roundToMinute(at(input), rounding)).toISOString()).toBe(expected);
  });

  it("rounds to the nearest minute by default and keeps the invalid instant invalid", () => {
    expect(roundToMinute(at("2024-03-11T12:00:31Z"))).toBe(at("2024-03-11T12:01:00Z"));
    expect(isValidInstant(roundToMinute(Number.NaN, Rounding.Up))).toBe(false);
  });

  it.each([
    [0, 1.2345, 1234],
    [0, -1.2345, -1234], // truncated toward zero
    [1000, 0.0005, 1000],
    [Number.NaN, 5, Number.NaN],
  ])("addSeconds(%d, %d) = %d", (instant, seconds, expected) => {
    expect(addSeconds(instant, seconds)).toBe(expected);
  });
});
