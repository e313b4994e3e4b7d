import type { PrayerKey } from "../engine";
import { PRAYER_NAMES, formatClock, formatCountdown, type ClockFormat, type Numerals } from "../timetable";

export interface TooltipEvent {
  event: PrayerKey;
  time: number;
  /** The time is the prayer's iqama, not its adhan. */
  iqama?: boolean;
}

/** What the line adds after the next event while it holds. */
export interface TooltipExtras {
  /** Maghrib, while the fast of a Ramadan day lasts. */
  iftarAt?: number | null;
  /** The muted adhan's time, while it is ahead. */
  mutedUntil?: number | null;
}

export interface TooltipSettings {
  location: { timeZone: string } | null;
  numerals: Numerals;
  clock: ClockFormat;
}

/**
 * The tray's tooltip lines while `next` is the next event, for any instant; the event's clock
 * time is written once. Digits follow the numerals setting.
 */
export function tooltipWriter(
  next: TooltipEvent | null,
  settings: TooltipSettings,
  extras: TooltipExtras = {},
): (now: number) => string {
  if (!next || !settings.location) {
    const fixed = settings.location ? "نورافل" : "نورافل — اختر مدينتك";
    return () => fixed;
  }
  const time = formatClock(next.time, {
    timeZone: settings.location.timeZone,
    numerals: settings.numerals,
    clock: settings.clock,
  });
  const name = next.iqama ? `إقامة ${PRAYER_NAMES[next.event]}` : PRAYER_NAMES[next.event];
  const head = `نورافل — ${name} ${time} (بعد `;
  // hours and minutes only: the countdown without ":ss"
  const hoursMinutes = (ms: number) => formatCountdown(ms, settings.numerals).slice(0, -3);
  const { iftarAt, mutedUntil } = extras;
  return (now) => {
    let line = `${head}${hoursMinutes(next.time - now)})`;
    if (iftarAt != null && now < iftarAt) line += ` · الإفطار بعد ${hoursMinutes(iftarAt - now)}`;
    if (mutedUntil != null && now < mutedUntil) line += " · الأذان القادم مكتوم";
    return line;
  };
}

/** The tray's tooltip line for the next event at `now`. */
export function tooltipLine(
  next: TooltipEvent | null,
  now: number,
  settings: TooltipSettings,
  extras: TooltipExtras = {},
): string {
  return tooltipWriter(next, settings, extras)(now);
}
