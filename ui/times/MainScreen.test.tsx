// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";

vi.mock("../timetable", async (original) => {
  const real = await original<typeof import("../timetable")>();
  return {
    ...real,
    buildTimeline: vi.fn(real.buildTimeline),
    hijriDateFor: vi.fn(real.hijriDateFor),
    formatClock: vi.fn(real.formatClock),
  };
});

import { locationFromCity, settingsStore } from "../state";
import { CITIES } from "../places";
import { buildTimeline, computeDayTimes, formatClock, hijriDateFor } from "../timetable";
import { MainScreen } from "./MainScreen";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const MAKKAH = locationFromCity(CITIES.find((c) => c.id === "makkah")!);
const nav = { open: vi.fn(), back: vi.fn() };
let root: ReturnType<typeof createRoot>;
const tick = (ms: number) => act(() => void vi.advanceTimersByTime(ms));
const computations = () => vi.mocked(buildTimeline).mock.calls.length;

beforeAll(async () => {
  vi.useFakeTimers();
  // Monday 2024-03-11, 23:59:50 in Makkah
  vi.setSystemTime(Date.parse("2024-03-11T23:59:50+03:00"));
  settingsStore.set({ location: MAKKAH });
  const el = document.createElement("div");
  document.body.append(el);
  root = createRoot(el);
  await act(() => root.render(<MainScreen nav={nav} />));
});
afterAll(() => {
  act(() => root.unmount());
  vi.useRealTimers();
});

describe("main screen refresh", () => {
  it("recomputes the day only when the date, place, calc or Hijri adjustment change", async () => {
    const first = computations();
    expect(first).toBeGreaterThan(0);
    const countdown = () => document.querySelector(".countdown .digits")!.textContent;
    const before = countdown();
    await tick(3000);
    expect(countdown()).not.toBe(before); // redrawn every second…
    expect(computations()).toBe(first); // …without recomputing the day

    await act(() => settingsStore.set({ numerals: "latn", showPhotos: false }));
    expect(computations()).toBe(first);
    expect(countdown()).toMatch(/^\d\d:\d\d:\d\d$/);

    await act(() => settingsStore.set({ hijriAdjustment: 1 }));
    expect(computations()).toBe(first + 1);
    expect(vi.mocked(hijriDateFor).mock.lastCall).toEqual([{ year: 2024, month: 3, day: 11 }, 1]);

    await act(() => settingsStore.set((s) => ({ calc: { ...s.calc, madhab: "hanafi" } })));
    expect(computations()).toBe(first + 2);

    await act(() =>
      settingsStore.set({ location: { ...MAKKAH, cityId: "jeddah", latitude: 21.5433, longitude: 39.1728 } }),
    );
    expect(computations()).toBe(first + 3);

    // past midnight in the place's zone: a new day
    await tick(10_000);
    expect(computations()).toBe(first + 4);
    expect(document.querySelector(".gregorian")!.textContent).toBe("الثلاثاء 12 مارس 2024");
  });

  it("moves on to the following event within a second of the next one's time", async () => {
    await act(() => settingsStore.set({ location: MAKKAH }));
    const s = settingsStore.get();
    const times = computeDayTimes(
      { year: 2024, month: 3, day: 12 },
      { coordinates: MAKKAH, settings: s.calc, countryCode: MAKKAH.country, hijriAdjustment: s.hijriAdjustment },
    );
    // a moment before fajr, with the sub-second part the clock may have
    vi.setSystemTime(times.fajr - 1700);
    await tick(1000);
    const name = () => document.querySelector(".next-name")!.textContent;
    expect(name()).toBe("الفجر");
    await tick(1000);
    expect(name()).toBe("الشروق");
    expect(document.querySelector(".time-row.current")!.getAttribute("data-event")).toBe("fajr");
  });

  it("ticks the countdown without drawing the rest of the screen, and stops while hidden", async () => {
    await act(() => settingsStore.set({ location: MAKKAH }));
    vi.setSystemTime(Date.parse("2024-03-12T10:00:10+03:00"));
    await tick(1000);
    const countdown = () => document.querySelector(".countdown .digits")!.textContent;
    const draws = () => vi.mocked(formatClock).mock.calls.length;
    const before = [countdown(), draws()];
    await tick(3000);
    expect(countdown()).not.toBe(before[0]);
    expect(draws()).toBe(before[1]); // no clock of the screen was formatted again

    const setHidden = (hidden: boolean) =>
      act(() => {
        Object.defineProperty(document, "hidden", { configurable: true, get: () => hidden });
        document.dispatchEvent(new Event("visibilitychange"));
      });
    await setHidden(true);
    expect(vi.getTimerCount()).toBe(0); // nothing is scheduled while nobody can see it
    const hiddenAt = [countdown(), draws(), computations()];
    await tick(5 * 60_000);
    expect([countdown(), draws(), computations()]).toEqual(hiddenAt);

    await setHidden(false);
    expect(countdown()).not.toBe(hiddenAt[0]); // drawn afresh at once
    expect(draws()).toBeGreaterThan(hiddenAt[1] as number);
    delete (document as { hidden?: boolean }).hidden;
  });
});
