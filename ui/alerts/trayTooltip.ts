import { setTrayTooltip, warnFailure, type TooltipStep } from "../bridge";
import { settingsStore, type Settings, type Store } from "../state";
import { buildTimeline, computeDayTimes, prayerStatus, zonedCivilDate } from "../timetable";
import { mutedAdhanAt } from "./mute";
import { iftarAt, iqamaWaitAt } from "./rhythm";
import { scheduleOptions } from "./schedule";
import { SYNC_REPEAT_MS } from "./sync";
import { tooltipWriter, type TooltipEvent, type TooltipExtras } from "./tray";

const MINUTE = 60_000;
/** How far ahead the host is given the tooltip's texts. */
export const TOOLTIP_PLAN_MS = 12 * 3_600_000;
/** How often the texts are sent afresh; with the schedule sync, so a hidden page wakes once for both. */
export const TOOLTIP_REFRESH_MS = SYNC_REPEAT_MS;

interface Moment {
  next: TooltipEvent;
  extras: TooltipExtras;
}

/** What the line says at `now`: the iqama still ahead or the next event, and the extras. */
function momentFor(now: number, settings: Settings): Moment | null {
  const location = settings.location;
  if (!location) return null;
  try {
    const today = zonedCivilDate(now, location.timeZone);
    const options = scheduleOptions(settings, location, 1);
    const { current, next } = prayerStatus(now, buildTimeline(today, options));
    const iqama = iqamaWaitAt(now, current, settings.alerts);
    const extras: TooltipExtras = {
      iftarAt: iftarAt(now, today, computeDayTimes(today, options), settings.hijriAdjustment),
      mutedUntil: mutedAdhanAt(now, settings)?.at ?? null,
    };
    if (iqama) return { next: { event: iqama.event, time: iqama.time, iqama: true }, extras };
    return { next: { event: next.event, time: next.time }, extras };
  } catch (error) {
    console.warn("tray tooltip: next event could not be computed:", error);
    return null;
  }
}

/**
 * What the tooltip counts down to after `now` for the chosen place, as the main screen does:
 * the iqama between an adhan and its iqama, else the next event.
 */
export function nextEventFor(now: number, settings: Settings): TooltipEvent | null {
  return momentFor(now, settings)?.next ?? null;
}

/** The tooltip's line at `now`: what the plan's step at that instant reads. */
export function tooltipLineAt(now: number, settings: Settings): string {
  const moment = momentFor(now, settings);
  return tooltipWriter(moment?.next ?? null, settings, moment?.extras)(now);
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
  let moment = momentFor(now, settings);
  let next = moment?.next ?? null;
  let write = tooltipWriter(next, settings, moment?.extras);
  const plan: TooltipPlan = { text: write(now), upcoming: [] };
  const end = now + horizonMs;
  let at = now;
  while (next) {
    const boundary = at - (at % MINUTE) + MINUTE;
    at = next.time > at && next.time < boundary ? next.time : boundary;
    if (at > end) break;
    if (at >= next.time) {
      // the host keeps the last line it has when the following event cannot be computed
      moment = momentFor(at, settings);
      if (!moment) break;
      next = moment.next;
      write = tooltipWriter(next, settings, moment.extras);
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
