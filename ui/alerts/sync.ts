import { setAutostart, setHostPreferences, setSchedule } from "../bridge";
import { settingsStore, type Settings, type Store } from "../state";
import { zonedCivilDate } from "../timetable";
import { buildAlarms, scheduleOptions, type Alarm } from "./schedule";

/** Days sent to the host in each sync. */
export const SYNC_DAYS = 7;
export const SYNC_DEBOUNCE_MS = 500;
export const SYNC_REPEAT_MS = 1_800_000;

/** What the sync talks to; replaced in tests. */
export interface SyncHost {
  setHostPreferences(volume: number, showWindowOnAdhan: boolean): Promise<unknown>;
  setSchedule(alarms: Alarm[]): Promise<unknown>;
  setAutostart(enabled: boolean): Promise<unknown>;
}

export interface SyncDeps {
  store: Store<Settings>;
  host: SyncHost;
  /** The current instant (Date.now when absent); timers are the global ones, so fake timers drive both. */
  now?: () => number;
  /** Diagnostic log; console.error when absent. */
  log?: (message: string, error: unknown) => void;
}

const reportError = (message: string, error: unknown) => console.error(message, error);

export interface ScheduleSync {
  syncSchedule(): Promise<void>;
  startScheduleSync(): void;
}

/** Keeps the host's playback preferences, alarm list and start at login in step with the settings. */
export function createScheduleSync({ store, host, now = () => Date.now(), log = reportError }: SyncDeps): ScheduleSync {
  let started = false;
  let pending: ReturnType<typeof setTimeout> | undefined;
  let lastAutostart: boolean | undefined;

  async function send(): Promise<void> {
    const settings = store.get();
    await host.setHostPreferences(settings.volume, settings.showWindowOnAdhan);
    const location = settings.location;
    if (!location) {
      await host.setSchedule([]);
      return;
    }
    const at = now();
    const today = zonedCivilDate(at, location.timeZone);
    await host.setSchedule(buildAlarms(at, today, scheduleOptions(settings, location, SYNC_DAYS)));
  }

  /** Sends the preferences, then the whole alarm list; a failure is logged and the next trigger retries. */
  async function syncSchedule(): Promise<void> {
    try {
      await send();
    } catch (error) {
      log("sync failed", error);
    }
  }

  function alignAutostart(enabled: boolean): void {
    lastAutostart = enabled;
    try {
      host.setAutostart(enabled).catch(() => {});
    } catch {
      // The start-at-login service is best effort.
    }
  }

  function startScheduleSync(): void {
    if (started) return;
    started = true;
    void syncSchedule();
    alignAutostart(store.get().autostart);
    store.subscribe(() => {
      const { autostart } = store.get();
      if (autostart !== lastAutostart) alignAutostart(autostart);
      // Any burst of changes (a slider dragged) ends in one sync.
      clearTimeout(pending);
      pending = setTimeout(() => {
        pending = undefined;
        void syncSchedule();
      }, SYNC_DEBOUNCE_MS);
    });
    // Moves the plan forward with the clock and picks up a new day without user action.
    setInterval(() => void syncSchedule(), SYNC_REPEAT_MS);
  }

  return { syncSchedule, startScheduleSync };
}

const appSync = createScheduleSync({
  store: settingsStore,
  host: { setHostPreferences, setSchedule, setAutostart },
});

/** One sync with the host now. */
export const syncSchedule = appSync.syncSchedule;

/**
 * Test-only switch: the end-to-end tests store "1" under this key and reload the page, so the
 * page never sends its own alarm list over theirs. Nothing in the app writes the key.
 */
const HOLD_SYNC_KEY = "noravel-e2e:hold-schedule-sync";

function heldByTests(): boolean {
  try {
    return globalThis.localStorage?.getItem(HOLD_SYNC_KEY) === "1";
  } catch {
    return false;
  }
}

/** Starts the host sync; called once at page start, later calls do nothing. */
export function startScheduleSync(): void {
  if (!heldByTests()) appSync.startScheduleSync();
}
