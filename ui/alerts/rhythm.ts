// The day as the user keeps it: the iqama after each adhan, the fast in Ramadan, the Hijri
// day that may begin at maghrib. Pure functions of a moment and the day's times.

import { addCivilDays, type CivilDate } from "../dates";
import type { HijriDate } from "../calendar";
import { isValidInstant } from "../engine";
import type { AlertSettings, FivePrayer } from "../state";
import { hijriDateFor, isRamadan, type DayTimes, type TimelineEntry } from "../timetable";
import { iqamaOf } from "./schedule";

export interface IqamaWait {
  event: FivePrayer;
  /** The prayer's date. */
  date: CivilDate;
  /** The iqama's instant. */
  time: number;
}

/**
 * The iqama still ahead at `now` after the adhan in force (`current`, the last timeline entry
 * at or before now), or null between an iqama and the next adhan.
 */
export function iqamaWaitAt(
  now: number,
  current: TimelineEntry | null | undefined,
  alerts: AlertSettings,
): IqamaWait | null {
  if (!current || current.event === "sunrise") return null;
  const event = current.event as FivePrayer;
  const time = iqamaOf(event, current.time, alerts);
  return time !== null && now < time ? { event, date: current.date, time } : null;
}

/** Maghrib, when `now` falls in the fast of a Ramadan day (from fajr to maghrib); else null. */
export function iftarAt(now: number, today: CivilDate, times: DayTimes, hijriAdjustment: number): number | null {
  const { fajr, maghrib } = times;
  if (!isValidInstant(fajr) || !isValidInstant(maghrib) || now < fajr || now >= maghrib) return null;
  return isRamadan(today, hijriAdjustment) ? maghrib : null;
}

/**
 * The Hijri date to show at `now`: the civil day's, or with `fromMaghrib` the next day's once
 * maghrib has come, as the Islamic day begins at sunset. Ramadan's own rules keep the civil
 * day's date.
 */
export function shownHijriDate(
  now: number,
  today: CivilDate,
  maghrib: number,
  hijriAdjustment: number,
  fromMaghrib: boolean,
): HijriDate | null {
  const evening = fromMaghrib && isValidInstant(maghrib) && now >= maghrib;
  return hijriDateFor(evening ? addCivilDays(today, 1) : today, hijriAdjustment);
}
