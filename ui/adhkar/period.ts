// Which stretch of the day a collection's counts belong to. Counts made in one stretch are
// not shown in the next: the morning collection is read from fajr to asr, the evening one
// from asr to the next fajr, after-prayer once per prayer, and the bedtime one until fajr.

import type { CalcSettings, PrayerKey } from "../engine";
import type { Location } from "../state";
import { buildTimeline, zonedCivilDate, type TimelineEntry } from "../timetable";

/** The events that begin a new stretch, per collection. */
const BOUNDARIES: Readonly<Record<string, readonly PrayerKey[]>> = {
  morning: ["fajr", "asr"],
  evening: ["fajr", "asr"],
  "after-prayer": ["fajr", "dhuhr", "asr", "maghrib", "isha"],
  sleep: ["fajr"],
};

export interface AdhkarPeriod {
  /** Names the stretch: its first event and that event's date, e.g. "asr@2026-12-15". */
  key: string;
  /** When the next stretch begins, or null when the timeline does not tell. */
  endsAt: number | null;
}

const dateText = (d: { year: number; month: number; day: number }) => `${d.year}-${d.month}-${d.day}`;

/** The stretch of `collectionId` at `now` on a timeline around the place's date. */
export function periodOn(collectionId: string, now: number, timeline: readonly TimelineEntry[]): AdhkarPeriod | null {
  const events = BOUNDARIES[collectionId] ?? BOUNDARIES.sleep;
  const marks = timeline.filter((e) => events.includes(e.event));
  let last: TimelineEntry | undefined;
  let next: TimelineEntry | undefined;
  for (const e of marks) {
    if (e.time <= now) last = e;
    else {
      next = e;
      break;
    }
  }
  if (!last) return null;
  return { key: `${last.event}@${dateText(last.date)}`, endsAt: next?.time ?? null };
}

/** The timeline a period is read from, for a place and calculation settings. */
export function periodTimeline(
  now: number,
  place: Location,
  calc: CalcSettings,
  hijriAdjustment: number,
): TimelineEntry[] {
  const context = {
    coordinates: { latitude: place.latitude, longitude: place.longitude },
    settings: calc,
    countryCode: place.country,
    hijriAdjustment,
  };
  try {
    return buildTimeline(zonedCivilDate(now, place.timeZone), context);
  } catch {
    return [];
  }
}

/**
 * The stretch of a collection at `now` on the place's timeline. Without a place (null) or
 * times, the counts last for the machine's calendar day.
 */
export function periodAt(collectionId: string, now: number, timeline: readonly TimelineEntry[] | null): AdhkarPeriod {
  const fromTimes = timeline ? periodOn(collectionId, now, timeline) : null;
  if (fromTimes) return fromTimes;
  const midnight = new Date(now);
  midnight.setHours(24, 0, 0, 0);
  return { key: `day@${dateText(zonedCivilDate(now, undefined))}`, endsAt: midnight.getTime() };
}
