import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CITIES } from "../places";
import { MemoryStore, defaultSettings, locationFromCity, type Settings } from "../state";
import type { HostSyncStatus } from "./hostSyncStatus";
import type { Alarm } from "./schedule";
import { createScheduleSync, type SyncHost } from "./sync";

const FAJR = Date.UTC(2024, 2, 11, 2, 17); // Makkah, 2024-03-11
const MIN = 60_000;
const SYNC_DEBOUNCE = 500;

type Call = ["prefs", number, boolean, boolean] | ["schedule", Alarm[]] | ["autostart", boolean] | ["read-autostart"];

function fakeHost() {
  const calls: Call[] = [];
  const failures: { prefs?: unknown; schedule?: unknown; autostart?: unknown } = {};
  // The desktop's start-at-login entry as the host reports it; null: no host.
  const desktop = { entry: true as boolean | null, present: true };
  const answer = (kind: keyof typeof failures) =>
    failures[kind] === undefined ? Promise.resolve(null) : Promise.reject(failures[kind]);
  const host: SyncHost = {
    setHostPreferences: (volume, show, pause) => (calls.push(["prefs", volume, show, pause]), answer("prefs")),
    setSchedule: (alarms) => (calls.push(["schedule", alarms]), answer("schedule")),
    setAutostart: (on) => (calls.push(["autostart", on]), answer("autostart")),
    isAutostartEnabled: () => (calls.push(["read-autostart"]), Promise.resolve(desktop.entry)),
    hasAutostartEntry: () => Promise.resolve(desktop.present),
  };
  return { host, calls, failures, desktop };
}

const kinds = (calls: Call[]) => calls.map((c) => c[0]);
const schedules = (calls: Call[]) =>
  calls.filter((c): c is ["schedule", Alarm[]] => c[0] === "schedule").map((c) => c[1]);

function setup(
  settings: Partial<Settings> = {},
  { entry = true as boolean | null, storedChoice = true, disabledEntry = false } = {},
) {
  const store = new MemoryStore<Settings>({ ...defaultSettings(), location: locationFromCity(CITIES[0]), ...settings });
  const { host, calls, failures, desktop } = fakeHost();
  desktop.entry = entry;
  desktop.present = entry === true || disabledEntry;
  const log = vi.fn();
  const status = new MemoryStore<HostSyncStatus>({ refused: false });
  const sync = createScheduleSync({ store, host, log, status, hasStoredAutostart: () => storedChoice });
  return { store, calls, failures, log, status, sync, desktop };
}

const hostCalls = (calls: Call[]) => calls.filter((c) => c[0] === "prefs" || c[0] === "schedule");

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(FAJR - MIN);
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("syncSchedule", () => {
  it("sends the playback preferences, then the week's alarms", async () => {
    const { calls, sync } = setup({ volume: 0.4, showWindowOnAdhan: false, pauseMediaOnAdhan: false });
    await sync.syncSchedule();
    expect(calls[0]).toEqual(["prefs", 0.4, false, false]);
    expect(kinds(calls)).toEqual(["prefs", "schedule"]);
    expect(schedules(calls)[0]).toHaveLength(36);
  });

  it.each([
    ["no place is set", { location: null }],
    ["alerts are off", { alerts: { ...defaultSettings().alerts, enabled: false } }],
  ])("clears the host's list when %s", async (_name, settings) => {
    const { calls, sync } = setup(settings);
    await sync.syncSchedule();
    expect(calls).toEqual([
      ["prefs", 0.9, true, true],
      ["schedule", []],
    ]);
  });

  it.each([
    ["preferences", "prefs"],
    ["schedule", "schedule"],
  ] as const)(
    "sends the schedule whatever happens to the %s, and warns until a round succeeds",
    async (_name, failing) => {
      const { calls, failures, log, status, sync } = setup();
      failures[failing] = "invalid request";
      await expect(sync.syncSchedule()).resolves.toBeUndefined();
      expect(kinds(calls)).toEqual(["prefs", "schedule"]);
      expect(schedules(calls)[0]).toHaveLength(36);
      expect(log).toHaveBeenCalledWith(
        `sync: set_${failing === "prefs" ? "preferences" : "schedule"} failed`,
        "invalid request",
      );
      expect(status.get().refused).toBe(true);
      failures[failing] = undefined;
      await sync.syncSchedule();
      expect(status.get().refused).toBe(false);
    },
  );

  it("reports a failed schedule and one that cannot be computed on the console", async () => {
    const consoleError = vi.spyOn(console, "error").mockImplementation(() => {});
    const store = new MemoryStore<Settings>({ ...defaultSettings(), location: locationFromCity(CITIES[0]) });
    const { host, failures } = fakeHost();
    const sync = createScheduleSync({ store, host });
    failures.schedule = "host gone";
    await sync.syncSchedule();
    expect(consoleError).toHaveBeenCalledWith("sync: set_schedule failed", "host gone");

    failures.schedule = undefined;
    store.set({ calc: null as unknown as Settings["calc"] });
    await sync.syncSchedule();
    expect(consoleError).toHaveBeenCalledTimes(2);
    expect(consoleError.mock.calls[1][0]).toBe("sync failed");
    expect(consoleError.mock.calls[1][1]).toBeInstanceOf(Error);
  });
});

describe("startScheduleSync", () => {
  it("syncs at once and reads start at login, only on the first call", async () => {
    const { calls, sync } = setup({ autostart: false }, { entry: false });
    sync.startScheduleSync();
    sync.startScheduleSync();
    await vi.advanceTimersByTimeAsync(0);
    expect(kinds(calls).sort()).toEqual(["prefs", "read-autostart", "schedule"]);
    await vi.advanceTimersByTimeAsync(29 * MIN);
    expect(calls).toHaveLength(3);
  });

  it.each([
    // stored choice, entry as the desktop reports it → the switch afterwards, entries written
    { stored: true, choice: true, entry: false, shows: false, writes: [] },
    { stored: true, choice: false, entry: true, shows: true, writes: [] },
    { stored: true, choice: true, entry: true, shows: true, writes: [] },
    { stored: false, choice: true, entry: false, shows: true, writes: [true] },
    // first start, but the desktop keeps a disabled entry: it stays disabled
    { stored: false, choice: true, entry: false, disabledEntry: true, shows: false, writes: [] },
    { stored: false, choice: true, entry: true, shows: true, writes: [] },
    { stored: true, choice: true, entry: null, shows: true, writes: [] },
  ])(
    "takes the desktop's entry as the truth at start (stored $stored, setting $choice, entry $entry)",
    async ({ stored, choice, entry, disabledEntry = false, shows, writes }) => {
      const { store, calls, sync } = setup({ autostart: choice }, { entry, storedChoice: stored, disabledEntry });
      sync.startScheduleSync();
      await vi.advanceTimersByTimeAsync(SYNC_DEBOUNCE + 1);
      expect(store.get().autostart).toBe(shows);
      expect(calls.filter((c) => c[0] === "autostart").map((c) => c[1])).toEqual(writes);
    },
  );

  it("writes the entry when the user flips the switch, even while the entry is still being read", async () => {
    const { store, calls, sync } = setup({ autostart: true }, { entry: true });
    sync.startScheduleSync();
    store.set({ autostart: false });
    await vi.advanceTimersByTimeAsync(SYNC_DEBOUNCE + 1);
    expect(store.get().autostart).toBe(false);
    expect(calls.filter((c) => c[0] === "autostart")).toEqual([["autostart", false]]);
  });

  it("syncs once, 500 ms after the last of a burst of changes", async () => {
    const { store, calls, sync } = setup();
    sync.startScheduleSync();
    await vi.advanceTimersByTimeAsync(0);
    calls.length = 0;
    for (let i = 0; i < 5; i++) {
      store.set({ volume: 0.5 + i / 10 });
      await vi.advanceTimersByTimeAsync(300);
    }
    expect(calls).toEqual([]);
    await vi.advanceTimersByTimeAsync(199);
    expect(calls).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(kinds(calls)).toEqual(["prefs", "schedule"]);
    expect(calls[0]).toEqual(["prefs", 0.9, true, true]);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(calls).toHaveLength(2);
  });

  it("resends the whole schedule with new bodies after a clock format change", async () => {
    const { store, calls, sync } = setup();
    sync.startScheduleSync();
    await vi.advanceTimersByTimeAsync(0);
    expect(schedules(calls)[0][0].body).toBe("مكة المكرمة · ٥:١٧ ص");
    store.set({ clock: "24h" });
    await vi.advanceTimersByTimeAsync(500);
    const latest = schedules(calls)[1];
    expect(latest).toHaveLength(36);
    expect(latest[0].body).toBe("مكة المكرمة · ٠٥:١٧");
  });

  it("repeats every 30 minutes, moving the plan forward with the clock", async () => {
    const { calls, sync } = setup();
    sync.startScheduleSync();
    await vi.advanceTimersByTimeAsync(0);
    await vi.advanceTimersByTimeAsync(30 * MIN - 1);
    expect(schedules(calls)).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(schedules(calls)).toHaveLength(2);
    // Fajr passed during that half hour, so today's fajr has left the list.
    expect(schedules(calls)[1]).toHaveLength(35);
    await vi.advanceTimersByTimeAsync(30 * MIN);
    expect(schedules(calls)).toHaveLength(3);
  });

  it("aligns start at login again only when the setting changed", async () => {
    const { store, calls, sync } = setup();
    sync.startScheduleSync();
    await vi.advanceTimersByTimeAsync(0);
    const autostart = () => calls.filter((c) => c[0] === "autostart");
    store.set({ autostart: false });
    store.set({ autostart: true });
    expect(autostart()).toEqual([
      ["autostart", false],
      ["autostart", true],
    ]);
    store.set({ volume: 0.3 });
    store.set({ autostart: true });
    expect(autostart()).toHaveLength(2);
    store.set({ autostart: false });
    store.set({ showPhotos: false });
    store.set({ autostart: false });
    expect(autostart()).toHaveLength(3);
  });

  it("logs start-at-login errors and keeps syncing after a failed round", async () => {
    const { store, calls, failures, log, status, sync } = setup();
    failures.autostart = new Error("no launch agent");
    failures.prefs = "invalid request";
    sync.startScheduleSync();
    await vi.advanceTimersByTimeAsync(0);
    expect(log).toHaveBeenCalledTimes(1);
    expect(status.get().refused).toBe(true);
    failures.prefs = undefined;
    store.set({ autostart: false });
    await vi.advanceTimersByTimeAsync(500);
    expect(log).toHaveBeenLastCalledWith("start at login could not be changed", failures.autostart);
    expect(hostCalls(calls).map((c) => c[0])).toEqual(["prefs", "schedule", "prefs", "schedule"]);
    expect(status.get().refused).toBe(false);
  });
});
