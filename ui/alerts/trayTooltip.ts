import { setTrayTooltip, warnFailure, type TooltipStep } from "../bridge";
import { settingsStore, type Settings, type Store } from "../state";
import { buildTimeline, prayerStatus, zonedCivilDate } from "../timetable";
import { scheduleOptions } from "./schedule";
import { SYNC_REPEAT_MS } from "./sync";
import { tooltipWriter, type TooltipEvent } from "./tray";

const MINUTE = 60_000;
/** How far ahead the host is given the tooltip's texts. */
export const TOOLTIP_PLAN_MS = 12 * 3_600_000;
/** How often the texts are sent afresh; with the schedule sync, so a hidden page wakes once for both. */
export const TOOLTIP_REFRESH_MS = SYNC_REPEAT_MS;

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

export interface TooltipPlan {
  /** The line for `now`. */
  text: string;
  /** The line from each minute boundary and each event's instant on, in time order. */
  upcoming: TooltipStep[];
}

/**
 * The tooltip's lines from `now` to `horizonMs` ahead: what a timer on each minute boundary
 * (or on the next event, when sooner) would send, written in one go so that the host can
 * show them without waking the page.
 */
export function tooltipPlan(now: number, settings: Settings, horizonMs = TOOLTIP_PLAN_MS): TooltipPlan {
  let next = nextEventFor(now, settings);
  let write = tooltipWriter(next, settings);
  const plan: TooltipPlan = { text: write(now), upcoming: [] };
  const end = now + horizonMs;
  let at = now;
  while (next) {
    const boundary = at - (at % MINUTE) + MINUTE;
    at = next.time > at && next.time < boundary ? next.time : boundary;
    if (at > end) break;
    if (at >= next.time) {
      // the host keeps the last line it has when the following event cannot be computed
      next = nextEventFor(at, settings);
      if (!next) break;
      write = tooltipWriter(next, settings);
    }
    plan.upcoming.push({ at, text: write(at) });
  }
  return plan;
}

/** What the lines depend on: a settings change outside it (the volume, say) sends nothing. */
function planInputs(settings: Settings): string {
  const { location } = settings;
  return location ? JSON.stringify(scheduleOptions(settings, location, 1)) : "";
}

export interface TrayTooltipDeps {
  store: Store<Settings>;
  send: (text: string, upcoming: TooltipStep[]) => Promise<unknown>;
}

/**
 * Keeps the tray's tooltip following the clock whatever page is shown, and with the window
 * hidden: the host gets the next hours' lines at start, after each change of what they
 * depend on, and every half hour.
 */
export function createTrayTooltip({ store, send }: TrayTooltipDeps): { start(): void } {
  let started = false;
  let sentFor: string | undefined;

  function update(): void {
    const settings = store.get();
    sentFor = planInputs(settings);
    const { text, upcoming } = tooltipPlan(Date.now(), settings);
    send(text, upcoming).catch(warnFailure("set_tray_tooltip"));
  }

  return {
    start() {
      if (started) return;
      started = true;
      store.subscribe(() => {
        if (planInputs(store.get()) !== sentFor) update();
      });
      update();
      setInterval(update, TOOLTIP_REFRESH_MS);
    },
  };
}

const appTooltip = createTrayTooltip({ store: settingsStore, send: setTrayTooltip });

/** Starts the tray tooltip; called once at page start, later calls do nothing. */
export const startTrayTooltip = appTooltip.start;
