// The night's own times and duha, from a day's times and the next day's fajr.

import type { Instant } from "../engine";
import type { DayTimes } from "./timetable";

export interface NightTimes {
  /** Sunrise and the chosen minutes. */
  duha: Instant;
  /** Halfway from maghrib to the next fajr. */
  middle: Instant;
  /** Two thirds of the way from maghrib to the next fajr. */
  lastThird: Instant;
}

export const NIGHT_TIME_NAMES: Readonly<Record<keyof NightTimes, string>> = Object.freeze({
  duha: "الضحى",
  middle: "منتصف الليل",
  lastThird: "الثلث الأخير",
});

const MINUTE = 60_000;
const toMinute = (t: number) => Math.round(t / MINUTE) * MINUTE;

/**
 * Duha, the middle of the night and the start of its last third, to the nearest minute. A time
 * whose inputs do not exist that day (a polar day or night) is the invalid instant.
 */
export function nightTimes(day: DayTimes, nextFajr: Instant, duhaMinutes: number): NightTimes {
  const night = nextFajr - day.maghrib;
  // NaN when either end is missing; a night that ends before it starts is not a night
  const valid = night > 0;
  return {
    duha: toMinute(day.sunrise + duhaMinutes * MINUTE),
    middle: valid ? toMinute(day.maghrib + night / 2) : Number.NaN,
    lastThird: valid ? toMinute(day.maghrib + (night * 2) / 3) : Number.NaN,
  };
}
