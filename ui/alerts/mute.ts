// «كتم الأذان القادم»: the next adhan only notifies. The mark is kept in the settings, so the
// schedule sync sends the muted alarm and a restart keeps it; it is cleared once that
// prayer is past.

import { listenMuteNextAdhan, warnFailure } from "../bridge";
import { settingsStore, type MutedAdhan, type Settings, type Store } from "../state";
import { zonedCivilDate } from "../timetable";
import { buildAlarms, scheduleOptions } from "./schedule";

/**
 * The mark stays this long after the adhan's time: the host sounds an adhan up to three
 * minutes late (after a suspend, say), and a schedule without the mark must not reach it first.
 */
export const MUTE_KEPT_AFTER_MS = 5 * 60_000;

/** The next alarm that would sound an adhan after `now`, as the mark for muting it; or null. */
export function nextAdhanToMute(now: number, settings: Settings): MutedAdhan | null {
  const location = settings.location;
  if (!location) return null;
  const options = scheduleOptions(settings, location, 3);
  const plan = buildAlarms(now, zonedCivilDate(now, location.timeZone), {
    ...options,
    alerts: { ...options.alerts, mutedAdhan: null },
  });
  const next = plan.find((alarm) => alarm.kind === "adhan");
  return next ? { id: next.id, at: next.triggerAt } : null;
}

/** The mark when the muted adhan is still ahead at `now`. */
export function mutedAdhanAt(now: number, settings: Settings): MutedAdhan | null {
  const muted = settings.alerts.mutedAdhan;
  return muted && now < muted.at ? muted : null;
}

/** Mutes the adhan that comes next; false when none is planned. */
export function muteNextAdhan(store: Store<Settings>, now = Date.now()): boolean {
  const mark = nextAdhanToMute(now, store.get());
  if (!mark) return false;
  store.set((s) => ({ alerts: { ...s.alerts, mutedAdhan: mark } }));
  return true;
}

export function unmuteAdhan(store: Store<Settings>): void {
  if (store.get().alerts.mutedAdhan === null) return;
  store.set((s) => ({ alerts: { ...s.alerts, mutedAdhan: null } }));
}

export interface AdhanMuteDeps {
  store: Store<Settings>;
  listen: (handler: () => void) => Promise<unknown>;
}

/** Follows the tray's item and clears the mark once its adhan is past; resolves once listening. */
export function createAdhanMute({ store, listen }: AdhanMuteDeps): { start(): Promise<unknown> } {
  let started: Promise<unknown> | null = null;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let timedFor: MutedAdhan | null = null;

  function follow(): void {
    const mark = store.get().alerts.mutedAdhan;
    if (mark === timedFor) return;
    clearTimeout(timer);
    timedFor = mark;
    if (!mark) return;
    const clear = () => {
      if (store.get().alerts.mutedAdhan === mark) unmuteAdhan(store);
    };
    const wait = mark.at + MUTE_KEPT_AFTER_MS - Date.now();
    if (wait <= 0) clear();
    else timer = setTimeout(clear, wait);
  }

  return {
    start() {
      if (started) return started;
      store.subscribe(follow);
      follow();
      started = listen(() => muteNextAdhan(store));
      return started;
    },
  };
}

const appMute = createAdhanMute({ store: settingsStore, listen: listenMuteNextAdhan });

/** Starts following the tray's mute item; called once at page start. */
export function startAdhanMute(): Promise<unknown> {
  return appMute.start().catch(warnFailure("mute-next-adhan"));
}
