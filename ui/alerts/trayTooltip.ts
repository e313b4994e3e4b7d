import { setTrayTooltip, warnFailure } from "../bridge";
import { settingsStore, type Settings, type Store } from "../state";
import { buildTimeline, prayerStatus, zonedCivilDate } from "../timetable";
import { scheduleOptions } from "./schedule";
import { tooltipLine, type TooltipEvent } from "./tray";

/** The next event after `now` for the chosen place, as the main screen counts down to it. */
export function nextEventFor(now: number, settings: Settings): TooltipEvent | null {
  const location = settings.location;
  if (!location) return null;
  try {
    const today = zonedCivilDate(now, location.timeZone);
    const { next } = prayerStatus(now, buildTimeline(today, scheduleOptions(settings, location, 1)));
    return { event: next.event, time: next.time };
  } catch (error) {
    console.warn("tray tooltip: next event could not be computed:", error);
    return null;
  }
}

export interface TrayTooltipDeps {
  store: Store<Settings>;
  send: (text: string) => Promise<unknown>;
}

/**
 * Keeps the tray's tooltip following the clock whatever page is shown, and with the window
 * hidden: a timer on each minute boundary (or the next event, when sooner) and every
 * settings change send the line afresh. Nothing here draws, so a hidden page costs one
 * small computation a minute.
 */
export function createTrayTooltip({ store, send }: TrayTooltipDeps): { start(): void } {
  let started = false;
  let timer: ReturnType<typeof setTimeout> | undefined;

  function update(): void {
    clearTimeout(timer);
    const now = Date.now();
    const settings = store.get();
    const next = nextEventFor(now, settings);
    send(tooltipLine(next, now, settings)).catch(warnFailure("set_tray_tooltip"));
    let due = now - (now % 60_000) + 60_000;
    if (next && next.time > now && next.time < due) due = next.time;
    timer = setTimeout(update, due - now);
  }

  return {
    start() {
      if (started) return;
      started = true;
      store.subscribe(update);
      update();
    },
  };
}

const appTooltip = createTrayTooltip({ store: settingsStore, send: setTrayTooltip });

/** Starts the tray tooltip; called once at page start, later calls do nothing. */
export const startTrayTooltip = appTooltip.start;
