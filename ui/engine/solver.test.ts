import { describe, expect, it } from "vitest";
import {
  Rounding,
  Shafaq,
  addSeconds,
  isValidInstant,
  roundToMinute,
  seasonAdjustedEveningTwilight,
  seasonAdjustedMorningTwilight,
  type Coordinates,
} from "./astronomy";
import type { CivilDate } from "../dates";
import {
  CalculationParameters,
  ClockParts,
  HighLatitudeRule,
  Madhab,
  PolarCircleResolution,
  SolarTime,
  computePrayerTimes,
  resolvePolarCircle,
} from "./solver";
import { CalculationMethod } from "./methods";

const MAKKAH: Coordinates = { latitude: 21.4225, longitude: 39.8262 };
const LONDON: Coordinates = { latitude: 51.5074, longitude: -0.1278 };
const TROMSO: Coordinates = { latitude: 69.65, longitude: 18.96 };
const TEHRAN: Coordinates = { latitude: 35.6892, longitude: 51.389 };

const KEYS = ["fajr", "sunrise", "dhuhr", "asr", "sunset", "maghrib", "isha"] as const;

/** HH:MM of an instant at a fixed UTC offset, "invalid" for the invalid instant. */
function clock(instant: number, offsetHours: number): string {
  if (!isValidInstant(instant)) return "invalid";
  return new Date(instant + offsetHours * 3_600_000).toISOString().slice(11, 16);
}

function clocks(result: Record<(typeof KEYS)[number], number>, offsetHours: number) {
  return Object.fromEntries(KEYS.map((k) => [k, clock(result[k], offsetHours)]));
}

const date = (year: number, month: number, day: number): CivilDate => ({ year, month, day });

describe("computePrayerTimes", () => {
  it("gives the Umm al-Qura times of Makkah on 2024-03-11 (UTC+3)", () => {
    const result = computePrayerTimes(MAKKAH, date(2024, 3, 11), CalculationMethod.UmmAlQura());
    expect(clocks(result, 3)).toEqual({
      fajr: "05:17",
      sunrise: "06:33",
      dhuhr: "12:31",
      asr: "15:55",
      sunset: "18:29",
      maghrib: "18:29",
      isha: "19:59",
    });
    expect(result.coordinates).toBe(MAKKAH);
    expect(result.date).toEqual(date(2024, 3, 11));
  });

  it("gives the same times whatever was computed before", () => {
    const day = date(2024, 6, 21);
    const first = computePrayerTimes(LONDON, day, CalculationMethod.MuslimWorldLeague());
    for (let i = 0; i < 40; i++) {
      computePrayerTimes(
        { latitude: -30 + i, longitude: 3 * i },
        date(2023, 1 + (i % 12), 1 + i),
        CalculationMethod.Karachi(),
      );
    }
    const again = computePrayerTimes(LONDON, day, CalculationMethod.MuslimWorldLeague());
    expect(KEYS.map((k) => again[k])).toEqual(KEYS.map((k) => first[k]));
    const solar = new SolarTime(day, LONDON);
    expect(Object.isFrozen(solar.solar)).toBe(true);
  });

  it("reads only the year, month and day of the date", () => {
    const withTime = { ...date(2024, 3, 11), hour: 23 } as CivilDate;
    const a = computePrayerTimes(MAKKAH, withTime, CalculationMethod.UmmAlQura());
    const b = computePrayerTimes(MAKKAH, date(2024, 3, 11), CalculationMethod.UmmAlQura());
    expect(KEYS.map((k) => a[k])).toEqual(KEYS.map((k) => b[k]));
  });

  it("bounds a London midsummer fajr by a seventh of the night (angle never reached)", () => {
    const day = date(2024, 6, 21);
    const params = new CalculationParameters("Other", 18, 17);
    params.highLatitudeRule = HighLatitudeRule.SeventhOfTheNight;
    params.rounding = Rounding.None;
    const today = new SolarTime(day, LONDON);
    const tomorrow = new SolarTime(date(2024, 6, 22), LONDON);
    expect(today.hourAngle(-18, false)).toBeNaN();

    const sunrise = new ClockParts(today.sunrise).utcDate(day);
    const sunset = new ClockParts(today.sunset).utcDate(day);
    const nextSunrise = new ClockParts(tomorrow.sunrise).utcDate(date(2024, 6, 22));
    const night = (nextSunrise - sunset) / 1000;
    const expected = addSeconds(sunrise, -(night / 7));

    const raw = computePrayerTimes(LONDON, day, params);
    expect(raw.fajr).toBe(expected);
    expect(raw.isha).toBe(addSeconds(sunset, night / 7));
    expect(expected % 1000).not.toBe(0); // the bound leaves a fraction of a second …

    params.rounding = Rounding.Nearest;
    const rounded = computePrayerTimes(LONDON, day, params);
    expect(rounded.fajr).toBe(roundToMinute(expected));
    expect(rounded.fajr % 1000).toBe(expected % 1000); // … which the minute rounding keeps
    expect(clock(rounded.fajr, 1)).toBe("03:40"); // sunrise 04:43, sunset 21:21 BST
  });

  it("at Tromsø on the winter solstice (MWL): no sunrise, sunset or maghrib; fajr, dhuhr, asr, isha exist", () => {
    const result = computePrayerTimes(TROMSO, date(2024, 12, 21), CalculationMethod.MuslimWorldLeague());
    expect(clocks(result, 1)).toEqual({
      fajr: "06:29",
      sunrise: "invalid",
      dhuhr: "11:43",
      asr: "12:14",
      sunset: "invalid",
      maghrib: "invalid",
      isha: "16:44",
    });
  });

  it("at Tromsø on the winter solstice an isha interval has no sunset to count from", () => {
    const result = computePrayerTimes(TROMSO, date(2024, 12, 21), CalculationMethod.UmmAlQura());
    expect(isValidInstant(result.isha)).toBe(false);
    expect(isValidInstant(result.fajr)).toBe(true);
  });

  it.each([
    [PolarCircleResolution.AqrabYaum, "nearest day with a sunrise"],
    [PolarCircleResolution.AqrabBalad, "nearest latitude with a sunrise"],
  ])("resolves the polar night with %s (%s)", (resolution, _what) => {
    const params = CalculationMethod.MuslimWorldLeague();
    params.polarCircleResolution = resolution;
    const result = computePrayerTimes(TROMSO, date(2024, 12, 21), params);
    for (const key of KEYS) expect(isValidInstant(result[key]), key).toBe(true);
    expect(result.sunrise).toBeLessThan(result.dhuhr);
    expect(result.dhuhr).toBeLessThan(result.sunset);
  });

  it("finds the nearest day and latitude where the sun rises and sets", () => {
    const byDay = resolvePolarCircle(PolarCircleResolution.AqrabYaum, date(2024, 12, 21), TROMSO);
    expect(byDay.tomorrow.month === 1 || byDay.tomorrow.day > 22).toBe(true);
    expect(byDay.solarTime.sunrise).not.toBeNaN();
    const byLatitude = resolvePolarCircle(PolarCircleResolution.AqrabBalad, date(2024, 12, 21), TROMSO);
    expect(byLatitude.coordinates.latitude).toBeLessThan(TROMSO.latitude);
    expect(byLatitude.coordinates.latitude).toBeGreaterThanOrEqual(64.5);
    expect(byLatitude.coordinates.longitude).toBe(TROMSO.longitude);
    const fallback = resolvePolarCircle("Unresolved", date(2024, 12, 21), TROMSO);
    expect(fallback.solarTime.sunrise).toBeNaN();
  });

  it("leaves a resolution unused when the sun rises and sets", () => {
    const plain = CalculationMethod.MuslimWorldLeague();
    const resolved = CalculationMethod.MuslimWorldLeague();
    resolved.polarCircleResolution = PolarCircleResolution.AqrabYaum;
    const a = computePrayerTimes(LONDON, date(2024, 3, 1), plain);
    const b = computePrayerTimes(LONDON, date(2024, 3, 1), resolved);
    expect(KEYS.map((k) => a[k])).toEqual(KEYS.map((k) => b[k]));
  });

  describe("maghrib angle 4.5", () => {
    it("is the 4.5° time when it lies after sunset and before isha", () => {
      const day = date(2024, 3, 20);
      const result = computePrayerTimes(TEHRAN, day, CalculationMethod.Tehran());
      const angleTime = new ClockParts(new SolarTime(day, TEHRAN).hourAngle(-4.5, true)).utcDate(day);
      expect(result.maghrib).toBe(roundToMinute(angleTime));
      expect(result.maghrib - result.sunset).toBeGreaterThan(10 * 60_000);
      expect(clocks(result, 3.5)).toMatchObject({ sunset: "18:16", maghrib: "18:34", isha: "19:22" });
    });

    it("stays at sunset when the 4.5° time is after isha", () => {
      const params = CalculationMethod.Tehran();
      params.ishaInterval = 10;
      const result = computePrayerTimes(TEHRAN, date(2024, 3, 20), params);
      expect(result.maghrib).toBe(result.sunset);
    });

    it("stays at sunset when the sun never reaches 4.5° below the horizon", () => {
      const far = { latitude: 64, longitude: 10 };
      const day = date(2024, 6, 21);
      expect(new SolarTime(day, far).hourAngle(-4.5, true)).toBeNaN();
      const result = computePrayerTimes(far, day, CalculationMethod.Tehran());
      expect(isValidInstant(result.sunset)).toBe(true);
      expect(result.maghrib).toBe(result.sunset);
    });
  });

  it("with Up rounding moves every time to the next whole minute, a whole minute too", () => {
    const params = CalculationMethod.Singapore();
    params.rounding = Rounding.None;
    const raw = computePrayerTimes(MAKKAH, date(2024, 3, 11), params);
    params.rounding = Rounding.Up;
    const up = computePrayerTimes(MAKKAH, date(2024, 3, 11), params);
    for (const key of KEYS) {
      const secondsIntoMinute = Math.floor((raw[key] % 60_000) / 1000);
      expect(up[key] - raw[key], key).toBe((60 - secondsIntoMinute) * 1000);
    }
    expect(roundToMinute(Date.parse("2024-03-11T05:17:00Z"), Rounding.Up)).toBe(Date.parse("2024-03-11T05:18:00Z"));
  });

  it("adds the user's and the method's adjustments, but never to sunset", () => {
    const base = computePrayerTimes(MAKKAH, date(2024, 3, 11), CalculationMethod.UmmAlQura());
    const params = CalculationMethod.Dubai();
    params.fajrAngle = 18.5;
    params.ishaAngle = 0;
    params.ishaInterval = 90;
    params.adjustments = { fajr: 2, sunrise: 0, dhuhr: -3, asr: 1, maghrib: 5, isha: -10 };
    const adjusted = computePrayerTimes(MAKKAH, date(2024, 3, 11), params);
    const minutes = (key: (typeof KEYS)[number]) => (adjusted[key] - base[key]) / 60_000;
    expect(KEYS.map(minutes)).toEqual([2, -3, 0, 4, 0, 8, -10]);
  });

  it("counts missing or non-numeric adjustments as zero", () => {
    const params = CalculationMethod.UmmAlQura();
    params.adjustments = { fajr: "5" } as never;
    params.methodAdjustments = undefined as never;
    const base = computePrayerTimes(MAKKAH, date(2024, 3, 11), CalculationMethod.UmmAlQura());
    const result = computePrayerTimes(MAKKAH, date(2024, 3, 11), params);
    expect(KEYS.map((k) => result[k])).toEqual(KEYS.map((k) => base[k]));
  });

  it("applies the Hanafi shadow length to asr", () => {
    const params = CalculationMethod.UmmAlQura();
    params.madhab = Madhab.Hanafi;
    expect(clock(computePrayerTimes(MAKKAH, date(2024, 3, 11), params).asr, 3)).toBe("16:49");
  });

  describe("MoonsightingCommittee", () => {
    it.each([
      // latitude, one-seventh rule applies
      [55, true],
      [60, true],
      [54.9, false],
      [-55, false],
      [-60, false],
    ])("at latitude %d uses a seventh of the night first: %s, then the seasonal bound", (latitude, seventh) => {
      const coordinates = { latitude, longitude: 10 };
      const day = date(2024, 3, 1);
      const params = CalculationMethod.MoonsightingCommittee();
      params.rounding = Rounding.None;
      const result = computePrayerTimes(coordinates, day, params);

      const today = new SolarTime(day, coordinates);
      const sunrise = new ClockParts(today.sunrise).utcDate(day);
      const sunset = new ClockParts(today.sunset).utcDate(day);
      const nextSunrise = new ClockParts(new SolarTime(date(2024, 3, 2), coordinates).sunrise).utcDate(
        date(2024, 3, 2),
      );
      const night = (nextSunrise - sunset) / 1000;
      const fajr = seventh ? addSeconds(sunrise, -night / 7) : new ClockParts(today.hourAngle(-18, false)).utcDate(day);
      const isha = seventh ? addSeconds(sunset, night / 7) : new ClockParts(today.hourAngle(-18, true)).utcDate(day);
      const seasonalFajr = seasonAdjustedMorningTwilight(latitude, 61, 2024, sunrise);
      const seasonalIsha = seasonAdjustedEveningTwilight(latitude, 61, 2024, sunset, Shafaq.General);
      // fajr: the later of the two; isha: the earlier of the two.
      expect(result.fajr).toBe(Math.max(fajr, seasonalFajr));
      expect(result.isha).toBe(Math.min(isha, seasonalIsha));
    });

    it("uses the seasonal curves as the bound at low latitudes", () => {
      const params = CalculationMethod.MoonsightingCommittee();
      params.rounding = Rounding.None;
      const result = computePrayerTimes(LONDON, date(2024, 6, 21), params);
      // London midsummer: 18° is never reached, so fajr and isha are the seasonal estimates.
      const minutesBeforeSunrise = (result.sunrise - result.fajr) / 60_000;
      const minutesAfterSunset = (result.isha - result.sunset) / 60_000;
      expect(minutesBeforeSunrise).toBeGreaterThan(75);
      expect(minutesAfterSunset).toBeGreaterThan(75);
    });
  });

  describe("errors", () => {
    it("raises the night-portions error for an unknown high-latitude rule", () => {
      const params = CalculationMethod.MuslimWorldLeague();
      params.highLatitudeRule = "bogus" as HighLatitudeRule;
      expect(() => computePrayerTimes(MAKKAH, date(2024, 3, 11), params)).toThrow(
        new Error("Invalid high latitude rule found when attempting to compute night portions: bogus"),
      );
    });

    it("does not consult the night portions for MoonsightingCommittee", () => {
      const params = CalculationMethod.MoonsightingCommittee();
      params.highLatitudeRule = "bogus" as HighLatitudeRule;
      expect(() => computePrayerTimes(MAKKAH, date(2024, 3, 11), params)).not.toThrow();
    });

    it("raises Invalid Madhab", () => {
      const params = CalculationMethod.UmmAlQura();
      params.madhab = "maliki" as Madhab;
      expect(() => computePrayerTimes(MAKKAH, date(2024, 3, 11), params)).toThrow(new Error("Invalid Madhab"));
    });
  });
});

describe("CalculationParameters", () => {
  it("starts from the defaults; an absent method name is Other", () => {
    const p = new CalculationParameters(null, 18);
    expect(p).toMatchObject({
      method: "Other",
      fajrAngle: 18,
      ishaAngle: 0,
      ishaInterval: 0,
      maghribAngle: 0,
      madhab: "shafi",
      highLatitudeRule: "middleofthenight",
      polarCircleResolution: "Unresolved",
      rounding: "nearest",
      shafaq: "general",
    });
  });

  it.each([
    [HighLatitudeRule.MiddleOfTheNight, { fajr: 1 / 2, isha: 1 / 2 }],
    [HighLatitudeRule.SeventhOfTheNight, { fajr: 1 / 7, isha: 1 / 7 }],
    [HighLatitudeRule.TwilightAngle, { fajr: 18 / 60, isha: 17 / 60 }],
  ])("nightPortions for %s", (rule, portions) => {
    const p = new CalculationParameters("Other", 18, 17);
    p.highLatitudeRule = rule;
    expect(p.nightPortions()).toEqual(portions);
  });

  it.each([
    [50, "seventhofthenight"],
    [48, "middleofthenight"],
    [-50, "middleofthenight"],
  ])("the recommended rule at latitude %d is %s", (latitude, rule) => {
    expect(HighLatitudeRule.recommended({ latitude, longitude: 0 })).toBe(rule);
  });
});
