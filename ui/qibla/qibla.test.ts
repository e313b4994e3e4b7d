// Checked against an independent computation written here from first principles: points and
// the sun as unit vectors, the sun from the Astronomical Almanac's low-precision formulae.
import { describe, expect, it } from "vitest";
import { formatClock } from "../timetable";
import {
  KAABA,
  nextSunOverKaaba,
  qiblaDirection,
  qiblaSunTimes,
  sunAtAzimuth,
  sunDirection,
  zonedDayBounds,
} from "./qibla";

type Vec = [number, number, number];
const rad = (d: number) => (d * Math.PI) / 180;
const deg = (r: number) => (r * 180) / Math.PI;
const dot = (a: Vec, b: Vec) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
const cross = (a: Vec, b: Vec): Vec => [
  a[1] * b[2] - a[2] * b[1],
  a[2] * b[0] - a[0] * b[2],
  a[0] * b[1] - a[1] * b[0],
];
const norm = (a: Vec) => Math.sqrt(dot(a, a));

/** Earth-fixed unit vector of a point, and its local east and north. */
function frame(lat: number, lon: number) {
  const φ = rad(lat);
  const λ = rad(lon);
  const up: Vec = [Math.cos(φ) * Math.cos(λ), Math.cos(φ) * Math.sin(λ), Math.sin(φ)];
  const east: Vec = [-Math.sin(λ), Math.cos(λ), 0];
  const north = cross(up, east);
  return { up, east, north };
}

/** Bearing of a direction vector in a point's horizon, degrees from north through east. */
function bearingIn(f: ReturnType<typeof frame>, v: Vec): number {
  return (deg(Math.atan2(dot(v, f.east), dot(v, f.north))) + 360) % 360;
}

function expectedQibla(lat: number, lon: number) {
  const p = frame(lat, lon);
  const k = frame(KAABA.latitude, KAABA.longitude).up;
  // the great circle's direction at p is the Kaaba's vector with its vertical part removed
  const along = k.map((x, i) => x - dot(k, p.up) * p.up[i]) as Vec;
  return { bearing: bearingIn(p, along), distanceKm: 6371.0088 * Math.atan2(norm(cross(p.up, k)), dot(p.up, k)) };
}

/** The sun's Earth-fixed unit vector (low-precision almanac, about 0.01°). */
function sunVector(instant: number): Vec {
  const n = instant / 86_400_000 + 2440587.5 - 2451545;
  const L = 280.46 + 0.9856474 * n;
  const g = rad(357.528 + 0.9856003 * n);
  const λ = rad(L + 1.915 * Math.sin(g) + 0.02 * Math.sin(2 * g));
  const ε = rad(23.439 - 0.0000004 * n);
  const sky: Vec = [Math.cos(λ), Math.cos(ε) * Math.sin(λ), Math.sin(ε) * Math.sin(λ)];
  const θ = rad(((18.697374558 + 24.06570982441908 * n) % 24) * 15);
  return [Math.cos(θ) * sky[0] + Math.sin(θ) * sky[1], -Math.sin(θ) * sky[0] + Math.cos(θ) * sky[1], sky[2]];
}

function expectedSun(instant: number, lat: number, lon: number) {
  const f = frame(lat, lon);
  const s = sunVector(instant);
  return { azimuth: bearingIn(f, s), altitude: deg(Math.asin(dot(s, f.up))) };
}

/** Minute by minute over the window: each time the sun, above the horizon, passes an azimuth. */
function expectedTimes(lat: number, lon: number, azimuth: number, from: number, to: number): number[] {
  const off = (t: number) => ((expectedSun(t, lat, lon).azimuth - azimuth + 540) % 360) - 180;
  const out: number[] = [];
  for (let t = from; t < to; t += 60_000) {
    const a = off(t);
    const b = off(t + 60_000);
    if (a < 0 !== b < 0 && Math.abs(a) < 90 && Math.abs(b) < 90) {
      const at = t + (60_000 * a) / (a - b);
      if (expectedSun(at, lat, lon).altitude > 0) out.push(at);
    }
  }
  return out;
}

const PLACES = {
  London: [51.5074, -0.1278],
  Cairo: [30.0444, 31.2357],
  NewYork: [40.7128, -74.006],
  Jakarta: [-6.2088, 106.8456],
  Rabat: [34.0209, -6.8416],
  Istanbul: [41.0082, 28.9784],
  Karachi: [24.8607, 67.0011],
  Sydney: [-33.8688, 151.2093],
  Anchorage: [61.2181, -149.9003],
  Medina: [24.4672, 39.6024],
} as const;

describe("Qibla direction", () => {
  it.each(Object.entries(PLACES))("%s", (_name, [lat, lon]) => {
    const expected = expectedQibla(lat, lon);
    const got = qiblaDirection({ latitude: lat, longitude: lon });
    expect(got.kind).toBe("direction");
    if (got.kind !== "direction") return;
    expect(got.bearing).toBeCloseTo(expected.bearing, 6);
    expect(got.distanceKm).toBeCloseTo(expected.distanceKm, 3);
  });

  it("matches the bearings and distances people know", () => {
    const london = qiblaDirection({ latitude: 51.5074, longitude: -0.1278 });
    expect(london.kind === "direction" && Math.round(london.bearing)).toBe(119);
    expect(Math.round(london.distanceKm / 10) * 10).toBe(4790);
    const ny = qiblaDirection({ latitude: 40.7128, longitude: -74.006 });
    expect(ny.kind === "direction" && Math.round(ny.bearing)).toBe(58);
  });

  it.each([
    ["the Kaaba itself", KAABA.latitude, KAABA.longitude, "kaaba"],
    ["a few hundred metres away", KAABA.latitude + 0.003, KAABA.longitude, "kaaba"],
    ["its antipode", -KAABA.latitude, KAABA.longitude - 180, "antipode"],
    ["near its antipode", -KAABA.latitude + 0.004, KAABA.longitude - 180, "antipode"],
    ["two kilometres from the antipode", -KAABA.latitude + 0.02, KAABA.longitude - 180, "direction"],
  ] as const)("%s: %s", (_name, latitude, longitude, kind) => {
    expect(qiblaDirection({ latitude, longitude }).kind).toBe(kind);
  });
});

describe("the sun in the Qibla's direction", () => {
  it.each([
    ["London", "2024-06-21"],
    ["London", "2024-12-21"],
    ["Cairo", "2024-03-20"],
    ["Cairo", "2024-06-21"],
    ["Rabat", "2024-09-22"],
    ["Istanbul", "2024-02-10"],
    ["Karachi", "2024-05-01"],
    ["Jakarta", "2024-06-21"],
    ["NewYork", "2024-06-21"],
    ["Sydney", "2024-01-15"],
    ["Anchorage", "2024-06-21"],
    ["Medina", "2024-07-01"],
  ] as const)("%s on %s: the same times, or none", (name, date) => {
    const [lat, lon] = PLACES[name];
    const place = { latitude: lat, longitude: lon };
    const qibla = qiblaDirection(place);
    if (qibla.kind !== "direction") throw new Error("no direction");
    // the place's solar day, midnight to midnight
    const from = Date.parse(`${date}T00:00:00Z`) - (lon / 15) * 3_600_000;
    const to = from + 86_400_000;
    for (const azimuth of [qibla.bearing, (qibla.bearing + 180) % 360]) {
      const expected = expectedTimes(lat, lon, azimuth, from, to);
      const got = sunAtAzimuth(place, azimuth, from, to);
      expect(got.length, `${name} ${date} at ${azimuth.toFixed(1)}°`).toBe(expected.length);
      got.forEach((t, i) => expect(Math.abs(t - expected[i])).toBeLessThan(60_000));
    }
  });

  it("sees the sun where the independent computation does", () => {
    for (const [lat, lon] of Object.values(PLACES)) {
      for (let t = Date.parse("2024-01-01T00:00:00Z"); t < Date.parse("2025-01-01T00:00:00Z"); t += 7.3 * 86_400_000) {
        const got = sunDirection(t, { latitude: lat, longitude: lon });
        const expected = expectedSun(t, lat, lon);
        expect(Math.abs(got.altitude - expected.altitude)).toBeLessThan(0.05);
        if (expected.altitude > -80)
          expect(Math.abs(((got.azimuth - expected.azimuth + 540) % 360) - 180)).toBeLessThan(0.1);
      }
    }
  });
});

describe("the sun overhead the Kaaba", () => {
  /** The test's own: the Kaaba's noon on the day its declination passes the Kaaba's latitude. */
  function expectedOverhead(after: number): number {
    const kaaba = frame(KAABA.latitude, KAABA.longitude);
    const noon = (day: number) => {
      // the minute when the sun is furthest up, then the declination there
      let best = day;
      for (let t = day + 6 * 3_600_000; t < day + 12 * 3_600_000; t += 20_000)
        if (dot(sunVector(t), kaaba.up) > dot(sunVector(best), kaaba.up)) best = t;
      return best;
    };
    const gap = (t: number) => deg(Math.asin(sunVector(t)[2])) - KAABA.latitude;
    for (let day = Math.floor(after / 86_400_000) * 86_400_000; ; day += 86_400_000) {
      const a = noon(day);
      const b = noon(day + 86_400_000);
      if (gap(a) < 0 !== gap(b) < 0) {
        const nearest = Math.abs(gap(a)) < Math.abs(gap(b)) ? a : b;
        if (nearest > after) return nearest;
      }
    }
  }

  it.each([
    ["the new year", "2024-01-01T00:00:00Z"],
    ["between the two", "2024-06-10T00:00:00Z"],
    ["late in the year", "2025-09-01T00:00:00Z"],
    ["an hour after one", "2024-05-27T10:30:00Z"],
  ])("after %s", (_name, iso) => {
    const after = Date.parse(iso);
    const got = nextSunOverKaaba(after);
    const expected = expectedOverhead(after);
    expect(got).toBeGreaterThan(after);
    expect(Math.abs(got - expected)).toBeLessThan(2 * 60_000);
    // at that moment the sun is within a few hundredths of a degree of the Kaaba's zenith
    expect(expectedSun(got, KAABA.latitude, KAABA.longitude).altitude).toBeGreaterThan(89.8);
  });
});

describe("a day in a zone", () => {
  it.each([
    ["an ordinary day in London", "2024-06-21", "Europe/London", "2024-06-20T23:00:00Z", 24],
    ["London's clocks go forward", "2024-03-31", "Europe/London", "2024-03-31T00:00:00Z", 23],
    ["London's clocks go back", "2024-10-27", "Europe/London", "2024-10-26T23:00:00Z", 25],
    // Cairo's summer time starts at midnight: the day begins at 01:00
    ["Cairo's clocks go forward", "2024-04-26", "Africa/Cairo", "2024-04-25T22:00:00Z", 23],
    ["Makkah", "2024-03-11", "Asia/Riyadh", "2024-03-10T21:00:00Z", 24],
  ])("%s", (_name, iso, zone, start, hours) => {
    const [y, m, d] = iso.split("-").map(Number);
    const [from, to] = zonedDayBounds({ year: y, month: m, day: d }, zone);
    expect(new Date(from).toISOString()).toBe(new Date(start).toISOString());
    expect((to - from) / 3_600_000).toBe(hours);
  });

  it("gives London's times of the longest day, and none on the shortest", () => {
    const london = { latitude: 51.5074, longitude: -0.1278 };
    const { bearing } = qiblaDirection(london) as { bearing: number };
    const summer = qiblaSunTimes(london, bearing, { year: 2024, month: 6, day: 21 }, "Europe/London");
    expect(
      summer.toward.map((t) => formatClock(t, { timeZone: "Europe/London", clock: "24h", numerals: "latn" })),
    ).toEqual(["10:28"]);
    expect(
      summer.away.map((t) => formatClock(t, { timeZone: "Europe/London", clock: "24h", numerals: "latn" })),
    ).toEqual(["20:18"]);
    expect(qiblaSunTimes(london, bearing, { year: 2024, month: 12, day: 21 }, "Europe/London")).toEqual({
      toward: [],
      away: [],
    });
  });
});
