// Civil dates and clock fields of instants in a named IANA time zone. The zone rules come
// from the bundled tz database of @js-joda/timezone, never from the web view's own time-zone
// data (an old system ICU would put, for example, Cairo an hour early every summer).

import { ZoneId, ZoneRulesProvider, type ZoneRules } from "@js-joda/core";
import { MomentZoneRulesProvider } from "@js-joda/timezone/src/MomentZoneRulesProvider.js";
import tzdata from "./tzdata.json";
import { MS_PER_DAY, civilFromDays, weekdayFromDays, type CivilDate } from "../dates";
import type { Instant } from "../engine";

// The catalogue's zones come with the page (scripts/gen-tzdata.mjs); the gazetteer's other
// zones only on demand (loadMoreTimeZones). A name not loaded falls back to the machine's
// zone like an unknown one.
interface PackedTzdb {
  version: string;
  zones: string[];
  links: string[];
}
// The package's own entry also asks the engine's Intl for the machine's zone as it loads: that
// wakes the engine's ICU (a good share of the page's start-up) and cannot succeed then, with no
// zone loaded yet. The machine's zone comes from the engine's Date offsets either way.
const provider = Object.assign(ZoneRulesProvider, {
  getRules: MomentZoneRulesProvider.getRules,
  getAvailableZoneIds: MomentZoneRulesProvider.getAvailableZoneIds,
  getTzdbData: MomentZoneRulesProvider.getTzdbData,
  loadTzdbData: MomentZoneRulesProvider.loadTzdbData,
}) as unknown as { loadTzdbData(data: PackedTzdb): void };

// Unpacking a zone's rules costs far more than finding its line, and the first screen needs
// one zone: the provider gets each zone (and each alias) when it is first asked for.
const packedZones = new Map<string, string>();
const linkTargets = new Map<string, string>();

function addPacked(data: PackedTzdb): void {
  for (const line of data.zones) packedZones.set(line.slice(0, line.indexOf("|")), line);
  for (const link of data.links) {
    const [target, alias] = link.split("|");
    linkTargets.set(alias, target);
  }
}
addPacked(tzdata);

/** Hands a zone's rules, or an alias and the rules it names, to the provider (once). */
function unpackZone(name: string): void {
  const target = linkTargets.get(name);
  if (target !== undefined) {
    linkTargets.delete(name);
    unpackZone(target);
    provider.loadTzdbData({ version: tzdata.version, zones: [], links: [`${target}|${name}`] });
    return;
  }
  const line = packedZones.get(name);
  if (line === undefined) return;
  packedZones.delete(name);
  provider.loadTzdbData({ version: tzdata.version, zones: [line], links: [] });
}

/** The fields of an instant in a time zone. */
export interface ZonedParts {
  year: number;
  /** 1–12 */
  month: number;
  day: number;
  /** 0–23 (midnight is 0) */
  hour: number;
  minute: number;
  second: number;
  /** 0 = Sunday … 6 = Saturday */
  weekday: number;
}

// Resolution of each zone name, kept for the life of the process: the rules, or null
// when the name is unusable (then the machine's zone is used, and the name is not retried).
const zoneCache = new Map<string, ZoneRules | null>();
let machineRules: ZoneRules | undefined;

function machineZoneRules(): ZoneRules {
  if (machineRules === undefined) machineRules = ZoneId.systemDefault().rules();
  return machineRules;
}

function rulesFor(timeZone: string | null | undefined): ZoneRules {
  if (!timeZone) return machineZoneRules();
  let rules = zoneCache.get(timeZone);
  if (rules === undefined) {
    try {
      unpackZone(timeZone);
      rules = ZoneId.of(timeZone).rules();
    } catch (error) {
      console.warn(`unknown time zone ${timeZone}; using the machine's:`, error);
      rules = null;
    }
    zoneCache.set(timeZone, rules);
  }
  return rules ?? machineZoneRules();
}

let moreZones: Promise<void> | undefined;

/** Loads the rules of every zone a gazetteer place can have (once; later calls share it). */
export function loadMoreTimeZones(): Promise<void> {
  moreZones ??= import("./tzdata-extra.json").then(
    (data) => {
      addPacked(data.default);
      // names that were unknown before may resolve now
      for (const [name, rules] of zoneCache) if (rules === null) zoneCache.delete(name);
    },
    (error: unknown) => {
      moreZones = undefined;
      throw error;
    },
  );
  return moreZones;
}

/** Whether the rules of a zone are loaded. */
export function hasTimeZone(timeZone: string): boolean {
  if (packedZones.has(timeZone) || linkTargets.has(timeZone)) return true;
  try {
    ZoneId.of(timeZone);
    return true;
  } catch {
    return false;
  }
}

/**
 * Resolves once a zone's rules are loaded: null at once when they already are (or when there
 * is no zone), else a promise that loads the other zones.
 */
export function whenTimeZoneLoaded(timeZone: string | null | undefined): Promise<void> | null {
  if (!timeZone || hasTimeZone(timeZone)) return null;
  return loadMoreTimeZones();
}

/** The zone's offset from UTC at an instant, in milliseconds. */
export function zoneOffsetMs(instant: Instant, timeZone?: string | null): number {
  return rulesFor(timeZone).offsetOfEpochMilli(instant).totalSeconds() * 1000;
}

/** The instant a civil date's wall clock in a zone reads `minutes` after midnight. */
export function zonedWallClock(date: CivilDate, minutes: number, timeZone?: string | null): Instant {
  const utc = Date.UTC(date.year, date.month - 1, date.day) + minutes * 60_000;
  // the offset in force just after that wall-clock time, found from a first guess
  return utc - zoneOffsetMs(utc - zoneOffsetMs(utc, timeZone), timeZone);
}

/** Local wall-clock milliseconds (as if UTC) of a valid instant. */
function localMs(instant: Instant, timeZone: string | null | undefined): number {
  if (!Number.isFinite(instant)) return Number.NaN;
  return instant + zoneOffsetMs(instant, timeZone);
}

/**
 * The instant's local date, time and weekday in a zone. No zone, or a name the
 * database does not know, gives the machine's local zone.
 */
export function zonedParts(instant: Instant, timeZone?: string | null): ZonedParts {
  const local = localMs(instant, timeZone);
  const days = Math.floor(local / MS_PER_DAY);
  const inDay = local - days * MS_PER_DAY;
  const date = Number.isFinite(days) ? civilFromDays(days) : { year: Number.NaN, month: Number.NaN, day: Number.NaN };
  const seconds = Math.floor(inDay / 1000);
  return {
    year: date.year,
    month: date.month,
    day: date.day,
    hour: Math.floor(seconds / 3600),
    minute: Math.floor((seconds % 3600) / 60),
    second: seconds % 60,
    weekday: weekdayFromDays(days),
  };
}

/** The civil date of an instant in a zone. */
export function zonedCivilDate(instant: Instant, timeZone?: string | null): CivilDate {
  const days = Math.floor(localMs(instant, timeZone) / MS_PER_DAY);
  if (!Number.isFinite(days)) return { year: Number.NaN, month: Number.NaN, day: Number.NaN };
  return civilFromDays(days);
}
