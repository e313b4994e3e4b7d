import { describe, expect, it } from "vitest";
import { defaultCalcSettings } from "../engine";
import { computeDayTimes } from "./timetable";
import { nightTimes } from "./night";
import { formatClock } from "./format";

const at = (iso: string) => Date.parse(iso);
const day = (maghrib: string, sunrise = "2024-03-11T03:33:00Z") => ({
  fajr: at("2024-03-11T02:17:00Z"),
  sunrise: at(sunrise),
  dhuhr: at("2024-03-11T09:31:00Z"),
  asr: at("2024-03-11T12:55:00Z"),
  maghrib: at(maghrib),
  isha: at("2024-03-11T17:29:00Z"),
});
const iso = (t: number) => (Number.isFinite(t) ? new Date(t).toISOString().slice(0, 16) : "invalid");

describe("night times", () => {
  it.each([
    // maghrib 18:00, next fajr 06:00: a 12-hour night
    [
      "an even night",
      day("2024-03-11T18:00:00Z"),
      "2024-03-12T06:00:00Z",
      15,
      "2024-03-11T03:48",
      "2024-03-12T00:00",
      "2024-03-12T02:00",
    ],
    // 15:29 → 02:16 is 10 h 47 min: the middle at 20:52:30 rounds to 20:53, two thirds at 22:40:20 to 22:40
    [
      "a night of odd minutes",
      day("2024-03-11T15:29:00Z"),
      "2024-03-12T02:16:00Z",
      10,
      "2024-03-11T03:43",
      "2024-03-11T20:53",
      "2024-03-11T22:40",
    ],
    [
      "duha at its longest",
      day("2024-03-11T15:29:00Z"),
      "2024-03-12T02:16:00Z",
      30,
      "2024-03-11T04:03",
      "2024-03-11T20:53",
      "2024-03-11T22:40",
    ],
    [
      "no next fajr (a white night)",
      day("2024-06-21T20:00:00Z"),
      Number.NaN,
      15,
      "2024-03-11T03:48",
      "invalid",
      "invalid",
    ],
    [
      "no sunrise",
      day("2024-03-11T18:00:00Z", "x"),
      "2024-03-12T06:00:00Z",
      15,
      "invalid",
      "2024-03-12T00:00",
      "2024-03-12T02:00",
    ],
  ] as const)("%s", (_name, times, nextFajr, minutes, duha, middle, lastThird) => {
    const got = nightTimes(times, typeof nextFajr === "string" ? at(nextFajr) : nextFajr, minutes);
    expect([iso(got.duha), iso(got.middle), iso(got.lastThird)]).toEqual([duha, middle, lastThird]);
  });

  it("spans the night London's clocks go forward in real time, shown in the new offset", () => {
    const context = {
      coordinates: { latitude: 51.5074, longitude: -0.1278 },
      settings: defaultCalcSettings(),
      countryCode: "GB",
    };
    const saturday = computeDayTimes({ year: 2024, month: 3, day: 30 }, context);
    const sunday = computeDayTimes({ year: 2024, month: 3, day: 31 }, context);
    const night = nightTimes(saturday, sunday.fajr, 15);
    // the elapsed night is split (to the minute), not the wall-clock one that lost an hour
    expect(Math.abs(night.middle - (saturday.maghrib + (sunday.fajr - saturday.maghrib) / 2))).toBeLessThanOrEqual(
      30_000,
    );
    expect(
      Math.abs(night.lastThird - (saturday.maghrib + ((sunday.fajr - saturday.maghrib) * 2) / 3)),
    ).toBeLessThanOrEqual(30_000);
    // after the change at 01:00 UTC the last third reads in summer time
    const utc = new Date(night.lastThird);
    const shown = formatClock(night.lastThird, { timeZone: "Europe/London", clock: "24h", numerals: "latn" });
    const expectedHour = utc.getUTCHours() + (night.lastThird >= Date.parse("2024-03-31T01:00:00Z") ? 1 : 0);
    expect(shown).toBe(`${String(expectedHour).padStart(2, "0")}:${String(utc.getUTCMinutes()).padStart(2, "0")}`);
  });
});
