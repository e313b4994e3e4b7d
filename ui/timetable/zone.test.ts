import { describe, expect, it } from "vitest";
import { zonedCivilDate, zonedParts, type ZonedParts } from "./zone";

// The time zones of the city catalogue.
const CATALOGUE_ZONES = [
  "Asia/Riyadh",
  "Africa/Cairo",
  "Asia/Dubai",
  "Asia/Kuwait",
  "Asia/Qatar",
  "Asia/Bahrain",
  "Asia/Muscat",
  "Asia/Aden",
  "Asia/Amman",
  "Asia/Jerusalem",
  "Asia/Gaza",
  "Asia/Hebron",
  "Asia/Beirut",
  "Asia/Damascus",
  "Asia/Baghdad",
  "Africa/Tripoli",
  "Africa/Tunis",
  "Africa/Algiers",
  "Africa/Casablanca",
  "Africa/Nouakchott",
  "Africa/Khartoum",
  "Africa/Mogadishu",
  "Africa/Djibouti",
  "Europe/Istanbul",
  "Asia/Tehran",
  "Asia/Karachi",
  "Asia/Kolkata",
  "Asia/Dhaka",
  "Asia/Kabul",
  "Asia/Kuala_Lumpur",
  "Asia/Jakarta",
  "Asia/Singapore",
  "Europe/London",
  "Europe/Paris",
  "Europe/Berlin",
  "Europe/Amsterdam",
  "Europe/Brussels",
  "Europe/Stockholm",
  "Europe/Rome",
  "Europe/Madrid",
  "America/New_York",
  "America/Chicago",
  "America/Detroit",
  "America/Los_Angeles",
  "America/Toronto",
  "Australia/Sydney",
];

const WEEKDAYS = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"];

/** Node's own ICU as the reference. */
function intlParts(formatter: Intl.DateTimeFormat, instant: number): ZonedParts {
  const p: Record<string, string> = {};
  for (const part of formatter.formatToParts(new Date(instant))) p[part.type] = part.value;
  return {
    year: Number(p.year),
    month: Number(p.month),
    day: Number(p.day),
    hour: Number(p.hour),
    minute: Number(p.minute),
    second: Number(p.second),
    weekday: WEEKDAYS.indexOf(p.weekday),
  };
}

function intlFormatter(timeZone: string): Intl.DateTimeFormat {
  return new Intl.DateTimeFormat("en-US", {
    timeZone,
    hourCycle: "h23",
    weekday: "short",
    year: "numeric",
    month: "numeric",
    day: "numeric",
    hour: "numeric",
    minute: "numeric",
    second: "numeric",
  });
}

/** Offset in ms that the parts imply for an instant. */
function offsetOf(parts: ZonedParts, instant: number): number {
  const local = Date.UTC(parts.year, parts.month - 1, parts.day, parts.hour, parts.minute, parts.second);
  return local - Math.floor(instant / 1000) * 1000;
}

/** The first ms at which `offset` differs from its value at lo (lo < hi, values differ). */
function findChange(offset: (t: number) => number, lo: number, hi: number): number {
  const before = offset(lo);
  while (hi - lo > 1000) {
    const mid = lo + Math.floor((hi - lo) / 2000) * 1000;
    if (offset(mid) === before) lo = mid;
    else hi = mid;
  }
  return hi;
}

describe("zonedParts against Node's Intl for every catalogue zone", () => {
  const DAY = 86_400_000;
  const start = Date.UTC(2020, 0, 1, 12);
  const end = Date.UTC(2041, 0, 1, 12);

  it.each(CATALOGUE_ZONES)("%s, every offset change 2020–2040", (zone) => {
    const fmt = intlFormatter(zone);
    const ours = (t: number) => offsetOf(zonedParts(t, zone), t);
    const theirs = (t: number) => offsetOf(intlParts(fmt, t), t);
    const key = (p: ZonedParts) => `${p.year}-${p.month}-${p.day} ${p.hour}:${p.minute}:${p.second} ${p.weekday}`;
    const mismatches: string[] = [];
    const compare = (t: number, reference: ZonedParts = intlParts(fmt, t)) => {
      const [a, b] = [key(zonedParts(t, zone)), key(reference)];
      if (a !== b) mismatches.push(`${new Date(t).toISOString()}: ${a} vs ${b}`);
    };
    let changes = 0;
    let previous = { t: start, ours: ours(start), theirs: theirs(start) };
    for (let t = start + DAY; t < end; t += DAY) {
      const reference = intlParts(fmt, t);
      compare(t, reference);
      const current = { t, ours: ours(t), theirs: offsetOf(reference, t) };
      if (current.ours !== previous.ours || current.theirs !== previous.theirs) {
        // Both sources change offset within this day, at the same second, to the same fields.
        expect([previous.ours, current.ours]).toEqual([previous.theirs, current.theirs]);
        const change = findChange(ours, previous.t, t);
        expect(findChange(theirs, previous.t, t)).toBe(change);
        for (const probe of [change - 1000, change - 1, change, change + 3_600_000]) compare(probe);
        changes++;
      }
      previous = current;
    }
    expect(mismatches).toEqual([]);
    if (["Europe/London", "America/New_York", "Australia/Sydney"].includes(zone)) expect(changes).toBe(42);
  });

  it("puts Cairo in July 2024 at UTC+3 (daylight saving time since 2023)", () => {
    expect(zonedParts(Date.UTC(2024, 6, 15, 12, 0, 0), "Africa/Cairo")).toMatchObject({ hour: 15, minute: 0 });
    expect(zonedParts(Date.UTC(2024, 0, 15, 12, 0, 0), "Africa/Cairo")).toMatchObject({ hour: 14, minute: 0 });
  });
});

describe("zonedParts and zonedCivilDate", () => {
  it("gives the place's date, not UTC's: 22:30 UTC on 10 March is 11 March in UTC+3", () => {
    const instant = Date.UTC(2024, 2, 10, 22, 30);
    expect(zonedCivilDate(instant, "Asia/Riyadh")).toEqual({ year: 2024, month: 3, day: 11 });
    expect(zonedCivilDate(instant, "America/New_York")).toEqual({ year: 2024, month: 3, day: 10 });
  });

  it("shows midnight as hour 0, never 24", () => {
    expect(zonedParts(Date.UTC(2024, 2, 10, 21, 0, 0), "Asia/Riyadh")).toEqual({
      year: 2024,
      month: 3,
      day: 11,
      hour: 0,
      minute: 0,
      second: 0,
      weekday: 1,
    });
  });

  it.each([
    ["an unknown name", "Mars/Olympus_Mons"],
    ["an empty name", ""],
    ["no name", undefined],
    ["null", null],
  ])("falls back to the machine's zone silently for %s", (_label, zone) => {
    const instant = Date.UTC(2024, 6, 1, 23, 59, 30);
    const machine = intlParts(intlFormatter(Intl.DateTimeFormat().resolvedOptions().timeZone), instant);
    expect(zonedParts(instant, zone)).toEqual(machine);
    expect(zonedParts(instant, zone)).toEqual(machine); // remembered, same answer
  });

  it("carries the invalid instant through as not-a-number fields", () => {
    expect(Number.isNaN(zonedParts(Number.NaN, "Asia/Riyadh").hour)).toBe(true);
    expect(Number.isNaN(zonedCivilDate(Number.NaN, "Asia/Riyadh").day)).toBe(true);
  });
});
