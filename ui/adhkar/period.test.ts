import { describe, expect, it } from "vitest";
import type { TimelineEntry } from "../timetable";
import { periodAt, periodOn } from "./period";

// A small timeline (UTC hours) over two days: what the stretches are made of.
const D1 = { year: 2026, month: 12, day: 15 };
const D2 = { year: 2026, month: 12, day: 16 };
const at = (day: number, hour: number) => Date.UTC(2026, 11, day, hour);
const TIMELINE: TimelineEntry[] = [
  { event: "fajr", time: at(15, 5), date: D1 },
  { event: "sunrise", time: at(15, 6), date: D1 },
  { event: "dhuhr", time: at(15, 12), date: D1 },
  { event: "asr", time: at(15, 15), date: D1 },
  { event: "maghrib", time: at(15, 18), date: D1 },
  { event: "isha", time: at(15, 19), date: D1 },
  { event: "fajr", time: at(16, 5), date: D2 },
  { event: "sunrise", time: at(16, 6), date: D2 },
  { event: "dhuhr", time: at(16, 12), date: D2 },
];

describe("adhkar periods", () => {
  it.each([
    ["morning", at(15, 5), "fajr@2026-12-15", at(15, 15)],
    ["morning", at(15, 14), "fajr@2026-12-15", at(15, 15)],
    ["morning", at(15, 15), "asr@2026-12-15", at(16, 5)],
    ["evening", at(15, 23), "asr@2026-12-15", at(16, 5)],
    ["evening", at(16, 5), "fajr@2026-12-16", null],
    ["after-prayer", at(15, 7), "fajr@2026-12-15", at(15, 12)],
    ["after-prayer", at(15, 13), "dhuhr@2026-12-15", at(15, 15)],
    ["after-prayer", at(15, 19), "isha@2026-12-15", at(16, 5)],
    ["sleep", at(15, 23), "fajr@2026-12-15", at(16, 5)],
    ["sleep", at(16, 4), "fajr@2026-12-15", at(16, 5)],
    ["sleep", at(16, 5), "fajr@2026-12-16", null],
  ])("%s at %d belongs to %s, which ends at %s", (collection, now, key, endsAt) => {
    expect(periodOn(collection, now, TIMELINE)).toEqual({ key, endsAt });
  });

  it("has no period before the timeline's first boundary", () => {
    expect(periodOn("morning", at(15, 4), TIMELINE)).toBeNull();
  });

  it("lasts the machine's calendar day without a place", () => {
    const now = new Date(2026, 11, 15, 10, 30).getTime();
    const p = periodAt("morning", now, null);
    expect(p.key).toBe("day@2026-12-15");
    expect(p.endsAt).toBe(new Date(2026, 11, 16).getTime());
  });
});
