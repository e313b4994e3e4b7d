import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CITIES } from "../places";
import {
  MemoryStore,
  defaultSettings,
  locationFromCity,
  quranStore,
  type KhatmahPlan,
  type QuranState,
  type Settings,
} from "../state";
import type { CivilDate } from "../dates";
import { ALARM_SLOTS, KHATMAH_LINK, alarmId, buildAlarms, scheduleOptions, type Alarm } from "./schedule";
import { createScheduleSync, type SyncHost } from "./sync";

const MAKKAH = locationFromCity(CITIES[0]); // UTC+3
const MONDAY: CivilDate = { year: 2024, month: 3, day: 11 };
const MIN = 60_000;
const NOW = Date.UTC(2024, 2, 11, 2, 0);
const PLAN: KhatmahPlan = {
  startPage: 1,
  days: 30,
  startDay: 19_793,
  readThrough: 0,
  dayStart: { day: 19_793, readThrough: 0 },
  reminder: 20 * 60 + 30,
};

const khatmahAlarms = (alarms: Alarm[]) => alarms.filter((a) => a.kind === "khatmah");

describe("khatmah reminder alarms", () => {
  it("come once a day at the chosen minute of the place's clock, and open today's portion", () => {
    const options = { ...scheduleOptions(defaultSettings(), MAKKAH, 7), khatmahReminder: PLAN.reminder };
    const alarms = khatmahAlarms(buildAlarms(NOW, MONDAY, options));
    expect(alarms).toHaveLength(7);
    expect(alarms[0]).toStrictEqual({
      id: alarmId(MONDAY, ALARM_SLOTS.khatmah),
      triggerAt: Date.UTC(2024, 2, 11, 17, 30),
      kind: "khatmah",
      event: null,
      title: "ورد الختمة",
      body: "اضغط لفتح ورد اليوم",
      sound: null,
      url: KHATMAH_LINK,
    });
    expect(alarms[6].triggerAt - alarms[0].triggerAt).toBe(6 * 1440 * MIN);
    expect(new Set(alarms.map((a) => a.id)).size).toBe(7);
  });

  it("keep the clock time across a change of summer time", () => {
    const berlin = { ...MAKKAH, timeZone: "Europe/Berlin" };
    const saturday: CivilDate = { year: 2024, month: 3, day: 30 }; // clocks go forward on the 31st
    const options = { ...scheduleOptions(defaultSettings(), berlin, 2), khatmahReminder: 8 * 60 };
    const alarms = khatmahAlarms(buildAlarms(Date.UTC(2024, 2, 30, 0, 0), saturday, options));
    expect(alarms.map((a) => a.triggerAt)).toEqual([Date.UTC(2024, 2, 30, 7, 0), Date.UTC(2024, 2, 31, 6, 0)]);
  });

  it.each([
    ["no reminder", { khatmahReminder: null }],
    ["alerts off", { khatmahReminder: 600, alerts: { ...defaultSettings().alerts, enabled: false } }],
  ])("are not planned with %s", (_, changes) => {
    const options = { ...scheduleOptions(defaultSettings(), MAKKAH, 7), ...changes };
    expect(khatmahAlarms(buildAlarms(NOW, MONDAY, options))).toEqual([]);
  });
});

describe("khatmah reminder sync", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(NOW);
  });
  afterEach(() => vi.useRealTimers());

  it("sends the week again when the reminder changes, not when reading moves the plan", async () => {
    const schedules: Alarm[][] = [];
    const host: SyncHost = {
      setHostPreferences: () => Promise.resolve(null),
      setSchedule: (alarms) => (schedules.push(alarms), Promise.resolve(null)),
      setAutostart: () => Promise.resolve(null),
      isAutostartEnabled: () => Promise.resolve(null),
      hasAutostartEntry: () => Promise.resolve(null),
    };
    const store = new MemoryStore<Settings>({ ...defaultSettings(), location: MAKKAH });
    const quran = new MemoryStore<QuranState>({ ...quranStore.get(), khatmah: { ...PLAN, reminder: null } });
    const sync = createScheduleSync({ store, host, quran, log: vi.fn() });
    sync.startScheduleSync();
    await vi.advanceTimersByTimeAsync(0);
    expect(schedules.map((s) => khatmahAlarms(s).length)).toEqual([0]);

    quran.set(({ khatmah }) => ({ khatmah: khatmah && { ...khatmah, readThrough: 5 } }));
    await vi.advanceTimersByTimeAsync(1000);
    expect(schedules).toHaveLength(1);

    quran.set(({ khatmah }) => ({ khatmah: khatmah && { ...khatmah, reminder: 1230 } }));
    await vi.advanceTimersByTimeAsync(1000);
    expect(schedules.map((s) => khatmahAlarms(s).length)).toEqual([0, 7]);

    quran.set({ khatmah: null });
    await vi.advanceTimersByTimeAsync(1000);
    expect(schedules.map((s) => khatmahAlarms(s).length)).toEqual([0, 7, 0]);
  });
});
