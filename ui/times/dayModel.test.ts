import { describe, expect, it } from "vitest";
import { CALCULATION_METHODS, defaultCalcSettings, type CalcSettings } from "../engine";
import { locationFromCity } from "../state";
import { CITIES } from "../places";
import { dayModelFor, statusAt } from "./dayModel";

const MAKKAH = locationFromCity(CITIES.find((c) => c.id === "makkah")!);
const MONDAY = { year: 2024, month: 3, day: 11 }; // 1 Ramadan 1445
const calc = defaultCalcSettings();

describe("day model", () => {
  it("holds the day's six times in order, the Hijri date, the weekday and the country's method", () => {
    const d = dayModelFor(null, MONDAY, MAKKAH, calc, 0);
    const times = [d.times.fajr, d.times.sunrise, d.times.dhuhr, d.times.asr, d.times.maghrib, d.times.isha];
    expect(times.every(Number.isFinite)).toBe(true);
    expect([...times].sort((a, b) => a - b)).toEqual(times);
    expect(d.hijri).toEqual({ year: 1445, month: 9, day: 1 });
    expect(d.weekday).toBe(1);
    expect(d.methodName).toBe(CALCULATION_METHODS.umm_al_qura.name);
    expect(d.timeline.length).toBeGreaterThan(6);
  });

  it("applies the Hijri adjustment", () => {
    expect(dayModelFor(null, MONDAY, MAKKAH, calc, -1).hijri).toEqual({ year: 1445, month: 8, day: 29 });
  });

  it("shows the day without times when the stored settings cannot be solved", () => {
    const broken = { ...calc, highLatitudeRule: "unknown" } as unknown as CalcSettings;
    const d = dayModelFor(null, MONDAY, MAKKAH, broken, 0);
    expect(Object.values(d.times).some(Number.isFinite)).toBe(false);
    expect(d.timeline).toEqual([]);
    expect(d.hijri).toEqual({ year: 1445, month: 9, day: 1 });
  });

  it.each([
    ["nothing", MONDAY, MAKKAH, calc, 0, true],
    ["the date", { ...MONDAY, day: 12 }, MAKKAH, calc, 0, false],
    ["the place", MONDAY, { ...MAKKAH, timeZone: "Asia/Dubai" }, calc, 0, false],
    ["the calculation settings", MONDAY, MAKKAH, { ...calc }, 0, false],
    ["the Hijri adjustment", MONDAY, MAKKAH, calc, 1, false],
  ])("is kept when %s changed: %s", (_what, today, place, settings, adjustment, kept) => {
    const first = dayModelFor(null, MONDAY, MAKKAH, calc, 0);
    expect(dayModelFor(first, today, place, settings, adjustment) === first).toBe(kept);
  });
});

describe("status at a moment", () => {
  const d = dayModelFor(null, MONDAY, MAKKAH, calc, 0);

  it("names the current and the next event", () => {
    const status = statusAt(d.times.asr + 60_000, d.timeline)!;
    expect(status.current.event).toBe("asr");
    expect(status.next.event).toBe("maghrib");
    expect(status.theme).toBe("asr");
  });

  it("is null when the timeline cannot tell", () => {
    expect(statusAt(d.times.asr, [])).toBeNull();
  });
});
