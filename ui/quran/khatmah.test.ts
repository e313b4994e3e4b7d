import { beforeEach, describe, expect, it } from "vitest";
import { MemoryStore, quranStore, type QuranState } from "../state";
import {
  dayNumber,
  endKhatmah,
  khatmahProgress,
  planDays,
  recordKhatmahReading,
  setKhatmahReminder,
  startKhatmah,
  todayPortion,
} from "./khatmah";

const DAY = 20_000;
let store: MemoryStore<QuranState>;
const plan = () => store.get().khatmah!;
beforeEach(() => {
  store = new MemoryStore<QuranState>({ ...quranStore.get(), khatmah: null, khatmahHistory: [] });
});

describe("starting a plan", () => {
  it.each([
    [{ startPage: 1, days: 30 }, 30],
    [{ startPage: 1, pagesPerDay: 20 }, 31],
    [{ startPage: 582, pagesPerDay: 5 }, 5],
    [{ startPage: 604, days: 1 }, 1],
    [{ startPage: 1, days: 0 }, null],
    [{ startPage: 1, days: 1001 }, null],
    [{ startPage: 1, pagesPerDay: 0 }, null],
    [{ startPage: 1, days: 2.5 }, null],
  ])("%o takes %s days", (start, days) => {
    expect(planDays({ ...start, reminder: null })).toBe(days);
    expect(startKhatmah({ ...start, reminder: null }, DAY, store)).toBe(days !== null);
    expect(store.get().khatmah?.days ?? null).toBe(days);
  });

  it("refuses a start page outside the mushaf", () => {
    expect(startKhatmah({ startPage: 605, days: 3, reminder: null }, DAY, store)).toBe(false);
    expect(store.get().khatmah).toBeNull();
  });

  it("counts days in the place's time zone", () => {
    const at = Date.UTC(2026, 11, 16, 22, 30); // 16 December, 22:30 UTC
    expect(dayNumber(at, "Asia/Riyadh") - dayNumber(at, "UTC")).toBe(1);
    expect(dayNumber(at, "America/New_York") - dayNumber(at, "UTC")).toBe(0);
  });
});

describe("today's portion", () => {
  it("spreads the pages evenly, by page and by ayah", () => {
    startKhatmah({ startPage: 1, days: 30, reminder: 1200 }, DAY, store);
    expect(todayPortion(plan(), DAY)).toMatchObject({
      day: 1,
      fromPage: 1,
      toPage: 21,
      from: { surah: 1, ayah: 1 },
      to: { surah: 2, ayah: 141 },
      done: false,
      next: { surah: 1, ayah: 1 },
    });
    expect(khatmahProgress(plan())).toEqual({ read: 0, total: 604 });
  });

  it("moves with reading, stays fixed for the day, and is done at its last page", () => {
    startKhatmah({ startPage: 1, days: 30, reminder: null }, DAY, store);
    recordKhatmahReading({ surah: 2, ayah: 100 }, DAY, store); // on page 15: 14 pages read
    expect(plan().readThrough).toBe(14);
    expect(todayPortion(plan(), DAY)).toMatchObject({
      fromPage: 1,
      toPage: 21,
      done: false,
      next: { surah: 2, ayah: 94 },
    });
    recordKhatmahReading({ surah: 2, ayah: 141 }, DAY, store); // the last ayah of page 21
    expect(todayPortion(plan(), DAY)).toMatchObject({ toPage: 21, done: true });
    // the next day starts where reading stopped
    // 583 pages over 29 days
    expect(todayPortion(plan(), DAY + 1)).toMatchObject({ day: 2, fromPage: 22, toPage: 42 });
  });

  it("spreads a missed day over the days left", () => {
    startKhatmah({ startPage: 1, days: 30, reminder: null }, DAY, store);
    recordKhatmahReading({ surah: 2, ayah: 141 }, DAY, store); // the end of page 21
    // day 2 is missed; on day 3, 583 pages are left for 28 days
    expect(todayPortion(plan(), DAY + 2)).toMatchObject({ day: 3, fromPage: 22, toPage: 42 });
    // past its last day the rest is due at once
    expect(todayPortion(plan(), DAY + 40)).toMatchObject({ day: 41, fromPage: 22, toPage: 604 });
  });

  it("ignores reading behind the plan or far ahead of it", () => {
    startKhatmah({ startPage: 50, days: 10, reminder: null }, DAY, store);
    recordKhatmahReading({ surah: 2, ayah: 255 }, DAY, store);
    recordKhatmahReading({ surah: 18, ayah: 10 }, DAY, store);
    expect(plan().readThrough).toBe(49);
    recordKhatmahReading({ surah: 3, ayah: 120 }, DAY, store); // page 65, within reach
    expect(plan().readThrough).toBe(64);
  });

  it("goes to the history when read to its end, newest first, five kept", () => {
    store.set({
      khatmahHistory: [1, 2, 3, 4, 5].map((n) => ({ startPage: 1, days: n, startDay: 0, finishedDay: n })),
    });
    startKhatmah({ startPage: 600, days: 3, reminder: 300 }, DAY, store);
    recordKhatmahReading({ surah: 112, ayah: 1 }, DAY + 1, store);
    expect(plan().readThrough).toBe(603);
    recordKhatmahReading({ surah: 114, ayah: 6 }, DAY + 2, store);
    expect(store.get().khatmah).toBeNull();
    expect(store.get().khatmahHistory.map((h) => h.days)).toEqual([3, 1, 2, 3, 4]);
    expect(store.get().khatmahHistory[0]).toEqual({ startPage: 600, days: 3, startDay: DAY, finishedDay: DAY + 2 });
  });

  it("changes its reminder or ends without touching the history", () => {
    startKhatmah({ startPage: 1, days: 30, reminder: null }, DAY, store);
    setKhatmahReminder(21 * 60, store);
    expect(plan().reminder).toBe(1260);
    endKhatmah(store);
    expect(store.get()).toMatchObject({ khatmah: null, khatmahHistory: [] });
  });
});
