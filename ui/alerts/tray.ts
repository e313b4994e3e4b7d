import type { PrayerKey } from "../engine";
import { PRAYER_NAMES, formatClock, formatCountdown, type ClockFormat, type Numerals } from "../timetable";

export interface TooltipEvent {
  event: PrayerKey;
  time: number;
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
export function tooltipWriter(next: TooltipEvent | null, settings: TooltipSettings): (now: number) => string {
  if (!next || !settings.location) {
    const fixed = settings.location ? "نورافل" : "نورافل — اختر مدينتك";
    return () => fixed;
  }
  const time = formatClock(next.time, {
    timeZone: settings.location.timeZone,
    numerals: settings.numerals,
    clock: settings.clock,
  });
  const head = `نورافل — ${PRAYER_NAMES[next.event]} ${time} (بعد `;
  // hours and minutes only: the countdown without ":ss"
  return (now) => `${head}${formatCountdown(next.time - now, settings.numerals).slice(0, -3)})`;
}

/** The tray's tooltip line for the next event at `now`. */
export function tooltipLine(next: TooltipEvent | null, now: number, settings: TooltipSettings): string {
  return tooltipWriter(next, settings)(now);
}
