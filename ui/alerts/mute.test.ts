import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CITIES } from "../places";
import { MemoryStore, defaultSettings, locationFromCity, type Settings } from "../state";
import { computeDayTimes } from "../timetable";
import { MUTE_KEPT_AFTER_MS, createAdhanMute, mutedAdhanAt, nextAdhanToMute, unmuteAdhan } from "./mute";
import { ALARM_SLOTS, alarmId, buildAlarms, scheduleOptions } from "./schedule";

const MAKKAH = locationFromCity(CITIES[0]);
const MONDAY = { year: 2024, month: 3, day: 11 };
const base = (): Settings => ({ ...defaultSettings(), location: MAKKAH });
const times = computeDayTimes(MONDAY, scheduleOptions(base(), MAKKAH, 1));

function setup(settings: Settings = base()) {
  const store = new MemoryStore<Settings>(settings);
  let tray: (() => void) | undefined;
  const mute = createAdhanMute({ store, listen: (handler) => ((tray = handler), Promise.resolve()) });
  return { store, mute, click: () => tray!() };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("the next adhan to mute", () => {
  it("is the next alarm that sounds, passing prayers that only notify", () => {
    const settings = base();
    settings.alerts.prayers.dhuhr = { mode: "notification", reminderMinutes: 0 };
    expect(nextAdhanToMute(times.sunrise, settings)).toEqual({
      id: alarmId(MONDAY, ALARM_SLOTS["asr:main"]),
      at: times.asr,
    });
  });

  it("is none without a place or with every prayer off", () => {
    expect(nextAdhanToMute(times.fajr, { ...base(), location: null })).toBeNull();
    expect(nextAdhanToMute(times.fajr, { ...base(), alerts: { ...base().alerts, enabled: false } })).toBeNull();
  });
});

describe("muting from the tray", () => {
  it("marks the next adhan, which the schedule then sends as a notification only", async () => {
    vi.setSystemTime(times.dhuhr - 60_000);
    const { store, mute, click } = setup();
    await mute.start();
    click();
    const mark = store.get().alerts.mutedAdhan;
    expect(mark).toEqual({ id: alarmId(MONDAY, ALARM_SLOTS["dhuhr:main"]), at: times.dhuhr });
    expect(mutedAdhanAt(Date.now(), store.get())).toEqual(mark);
    const plan = buildAlarms(Date.now(), MONDAY, scheduleOptions(store.get(), MAKKAH, 2));
    expect(plan.find((a) => a.id === mark!.id)).toMatchObject({ kind: "notification", sound: null });
    expect(plan.find((a) => a.event === "asr")).toMatchObject({ kind: "adhan" });
  });

  it("clears the mark a few minutes after that adhan's time, not before", async () => {
    vi.setSystemTime(times.dhuhr - 60_000);
    const { store, mute, click } = setup();
    await mute.start();
    click();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(mutedAdhanAt(Date.now(), store.get())).toBeNull();
    expect(store.get().alerts.mutedAdhan).not.toBeNull();
    await vi.advanceTimersByTimeAsync(MUTE_KEPT_AFTER_MS);
    expect(store.get().alerts.mutedAdhan).toBeNull();
  });

  it("clears a stored mark whose adhan is long past as it starts, and can be undone", async () => {
    vi.setSystemTime(times.asr);
    const stale = base();
    stale.alerts.mutedAdhan = { id: 5, at: times.fajr };
    const { store, mute, click } = setup(stale);
    await mute.start();
    expect(store.get().alerts.mutedAdhan).toBeNull();
    click();
    expect(store.get().alerts.mutedAdhan?.at).toBe(times.maghrib);
    unmuteAdhan(store);
    expect(store.get().alerts.mutedAdhan).toBeNull();
  });
});
