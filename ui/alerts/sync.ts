import { hasAutostartEntry, isAutostartEnabled, setAutostart, setHostPreferences, setSchedule } from "../bridge";
import { quranStore, settingsStore, type QuranState, type Settings, type Store } from "../state";
import { zonedCivilDate } from "../timetable";
import { hostSyncStatus, type HostSyncStatus } from "./hostSyncStatus";
import { buildAlarms, scheduleOptions, type Alarm } from "./schedule";

/** Days sent to the host in each sync. */
export const SYNC_DAYS = 7;
export const SYNC_DEBOUNCE_MS = 500;
export const SYNC_REPEAT_MS = 1_800_000;

/** What the sync talks to; replaced in tests. */
export interface SyncHost {
  setHostPreferences(volume: number, showWindowOnAdhan: boolean, pauseMediaOnAdhan: boolean): Promise<unknown>;
  setSchedule(alarms: Alarm[]): Promise<unknown>;
  /** Writes or removes the start-at-login entry when it differs from `enabled`. */
  setAutostart(enabled: boolean): Promise<unknown>;
  /** The entry's state as the desktop sees it; null when there is no host to ask. */
  isAutostartEnabled(): Promise<boolean | null>;
  /** Whether an entry exists at all, enabled or disabled by the desktop. */
  hasAutostartEntry(): Promise<boolean | null>;
}

export interface SyncDeps {
  store: Store<Settings>;
  host: SyncHost;
  /** True when the stored settings already held a start-at-login choice at load. */
  hasStoredAutostart?: () => boolean;
  /** Where the host's refusals are shown; the app's status store when absent. */
  status?: Store<HostSyncStatus>;
  /** The current instant (Date.now when absent); timers are the global ones, so fake timers drive both. */
  now?: () => number;
  /** Where the khatmah plan and its daily reminder live; no reminder when absent. */
  quran?: Store<QuranState>;
  /** Diagnostic log; console.error when absent. */
  log?: (message: string, error: unknown) => void;
}

const reportError = (message: string, error: unknown) => console.error(message, error);

export interface ScheduleSync {
  syncSchedule(): Promise<void>;
  startScheduleSync(): void;
}

/** Keeps the host's playback preferences, alarm list and start at login in step with the settings. */
export function createScheduleSync({
  store,
  host,
  hasStoredAutostart = () => true,
  status = hostSyncStatus,
  now = () => Date.now(),
  quran,
  log = reportError,
}: SyncDeps): ScheduleSync {
  let started = false;
  let pending: ReturnType<typeof setTimeout> | undefined;
  let lastAutostart: boolean | undefined;

  function alarmsFor(settings: Settings): Alarm[] {
    const location = settings.location;
    if (!location) return [];
    const at = now();
    const khatmahReminder = quran?.get().khatmah?.reminder ?? null;
    return buildAlarms(at, zonedCivilDate(at, location.timeZone), {
      ...scheduleOptions(settings, location, SYNC_DAYS),
      khatmahReminder,
    });
  }

  /**
   * Sends the preferences, then the whole alarm list. The list goes out even when the
   * preferences were refused: a bad volume must not cost the alarms. A refusal shows the
   * warning until a round that the host accepts whole; the next trigger retries.
   */
  async function syncSchedule(): Promise<void> {
    const settings = store.get();
    let refused = false;
    try {
      await host.setHostPreferences(settings.volume, settings.showWindowOnAdhan, settings.pauseMediaOnAdhan);
    } catch (error) {
      refused = true;
      log("sync: set_preferences failed", error);
    }
    let alarms: Alarm[];
    try {
      alarms = alarmsFor(settings);
    } catch (error) {
      // Keep what the host holds rather than clear it.
      log("sync failed", error);
      status.set({ refused: true });
      return;
    }
    try {
      await host.setSchedule(alarms);
    } catch (error) {
      refused = true;
      log("sync: set_schedule failed", error);
    }
    status.set({ refused });
  }

  function alignAutostart(enabled: boolean): void {
    lastAutostart = enabled;
    try {
      host.setAutostart(enabled).catch((error) => log("start at login could not be changed", error));
    } catch (error) {
      log("start at login could not be changed", error);
    }
  }

  /**
   * The desktop's entry is the truth: its state goes into the settings without writing it,
   * so an entry the desktop disabled stays disabled. Only a first start, with no choice
   * stored and no entry, writes it (enabled, as the default says).
   */
  async function entryExists(): Promise<boolean> {
    try {
      return (await host.hasAutostartEntry()) === true;
    } catch (error) {
      log("start at login could not be read", error);
      return true; // leave an entry we cannot see alone
    }
  }

  async function readAutostart(): Promise<void> {
    const before = store.get().autostart;
    let on: boolean | null;
    try {
      on = await host.isAutostartEnabled();
    } catch (error) {
      log("start at login could not be read", error);
      return;
    }
    // No host, or the user flipped the switch while we asked: nothing to take over.
    if (on === null || store.get().autostart !== before) return;
    if (!on && !hasStoredAutostart() && !(await entryExists())) {
      lastAutostart = true;
      store.set({ autostart: true }); // stored, so the next start reads the entry as the truth
      alignAutostart(true);
      return;
    }
    lastAutostart = on;
    if (before !== on) store.set({ autostart: on });
  }

  function startScheduleSync(): void {
    if (started) return;
    started = true;
    lastAutostart = store.get().autostart;
    void syncSchedule();
    void readAutostart();
    // Any burst of changes (a slider dragged) ends in one sync.
    const syncSoon = () => {
      clearTimeout(pending);
      pending = setTimeout(() => {
        pending = undefined;
        void syncSchedule();
      }, SYNC_DEBOUNCE_MS);
    };
    store.subscribe(() => {
      // Only a flip of the switch writes the start-at-login entry.
      const { autostart } = store.get();
      if (autostart !== lastAutostart) alignAutostart(autostart);
      syncSoon();
    });
    // Of the Quran store only the khatmah reminder reaches the host: reading does not sync.
    let reminder = quran?.get().khatmah?.reminder ?? null;
    quran?.subscribe(() => {
      const next = quran.get().khatmah?.reminder ?? null;
      if (next === reminder) return;
      reminder = next;
      syncSoon();
    });
    // Moves the plan forward with the clock and picks up a new day without user action.
    setInterval(() => void syncSchedule(), SYNC_REPEAT_MS);
  }

  return { syncSchedule, startScheduleSync };
}

const appSync = createScheduleSync({
  store: settingsStore,
  host: { setHostPreferences, setSchedule, setAutostart, isAutostartEnabled, hasAutostartEntry },
  hasStoredAutostart: () => settingsStore.storedFields.has("autostart"),
  quran: quranStore,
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
