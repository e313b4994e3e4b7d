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

/** The tray's tooltip line for the next event; digits follow the numerals setting. */
export function tooltipLine(next: TooltipEvent | null, now: number, settings: TooltipSettings): string {
  if (!next || !settings.location) return settings.location ? "نورافل" : "نورافل — اختر مدينتك";
  const time = formatClock(next.time, {
    timeZone: settings.location.timeZone,
    numerals: settings.numerals,
    clock: settings.clock,
  });
  // hours and minutes only: the countdown without ":ss"
  const left = formatCountdown(next.time - now, settings.numerals).slice(0, -3);
  return `نورافل — ${PRAYER_NAMES[next.event]} ${time} (بعد ${left})`;
}
