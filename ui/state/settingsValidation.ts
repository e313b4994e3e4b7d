import { HighLatitudeRule, Madhab } from "../engine";
import type { Settings } from "./settings";
import { isRecord } from "./store";

// Stored settings are checked field by field when they load: one field of the wrong type
// or out of range takes its default (and says so on the console) while the others are
// kept. A bad volume must not cost the user their alarms. Fields missing from the stored
// record take their defaults silently; fields this version does not know are carried.

/** Checks one stored value; gives it back, or the fallback when it does not fit. */
type Rule = (value: unknown, fallback: unknown, path: string) => unknown;

function rejected(path: string, value: unknown, fallback: unknown): unknown {
  let shown: string;
  try {
    shown = JSON.stringify(value) ?? String(value);
  } catch {
    shown = String(value);
  }
  console.warn(`stored setting ${path} is invalid (${shown}); using the default`);
  return fallback;
}

const when =
  (test: (value: unknown) => boolean): Rule =>
  (value, fallback, path) =>
    test(value) ? value : rejected(path, value, fallback);

const isBool = (v: unknown) => typeof v === "boolean";
const isString = (v: unknown) => typeof v === "string";
const isNumber = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);
const numberIn = (lo: number, hi: number) => (v: unknown) => isNumber(v) && v >= lo && v <= hi;
const wholeIn = (lo: number, hi: number) => (v: unknown) => Number.isInteger(v) && numberIn(lo, hi)(v);
const oneOf =
  (...allowed: unknown[]) =>
  (v: unknown) =>
    allowed.includes(v);
const orNull = (test: (v: unknown) => boolean) => (v: unknown) => v === null || test(v);

function isSoundRef(v: unknown): boolean {
  if (!isRecord(v) || (v.name !== undefined && !isString(v.name))) return false;
  if (v.kind === "bundled") return isString(v.id);
  if (v.kind === "file") return isString(v.uri) && v.uri !== "";
  return v.kind === "system";
}

function isLocation(v: unknown): boolean {
  return (
    isRecord(v) &&
    isString(v.cityId) &&
    isString(v.name) &&
    numberIn(-90, 90)(v.latitude) &&
    numberIn(-180, 180)(v.longitude) &&
    isString(v.country) &&
    isString(v.timeZone) &&
    v.timeZone !== ""
  );
}

/**
 * A record whose named fields each follow their rule; unnamed stored fields are kept as
 * they are, missing ones take the fallback's. Something that is not a record at all
 * gives the whole fallback.
 */
function record(rules: Record<string, Rule>): Rule {
  return (value, fallback, path) => {
    if (!isRecord(value)) return rejected(path, value, fallback);
    const defaults = fallback as Record<string, unknown>;
    const out: Record<string, unknown> = { ...value };
    for (const [key, rule] of Object.entries(rules)) {
      out[key] = key in value ? rule(value[key], defaults[key], `${path}.${key}`) : defaults[key];
    }
    return out;
  };
}

/** A record whose every default field follows `rule` (the five prayers, the six adjustments). */
function eachDefault(rule: Rule): Rule {
  return (value, fallback, path) =>
    record(Object.fromEntries(Object.keys(fallback as object).map((key) => [key, rule])))(value, fallback, path);
}

const prayerAlert = record({
  mode: when(oneOf("adhan", "short", "notification", "off")),
  // The settings screen offers up to an hour.
  reminderMinutes: when(wholeIn(0, 60)),
});

const SETTINGS_RULES = record({
  location: when(orNull(isLocation)),
  calc: record({
    method: when(isString),
    madhab: when(oneOf(Madhab.Shafi, Madhab.Hanafi)),
    highLatitudeRule: when(
      oneOf(
        "auto",
        HighLatitudeRule.MiddleOfTheNight,
        HighLatitudeRule.SeventhOfTheNight,
        HighLatitudeRule.TwilightAngle,
      ),
    ),
    adjustments: eachDefault(when(wholeIn(-30, 30))),
    ramadanIshaExtension: when(isBool),
  }),
  hijriAdjustment: when(wholeIn(-2, 2)),
  numerals: when(oneOf("arab", "latn")),
  clock: when(oneOf("12h", "24h")),
  alerts: record({
    enabled: when(isBool),
    prayers: eachDefault(prayerAlert),
    sunrise: when(isBool),
    adhanSound: when(isSoundRef),
    fajrSound: when(orNull(isSoundRef)),
    shortSound: when(orNull(isSoundRef)),
    azkarMorning: when(isBool),
    azkarEvening: when(isBool),
  }),
  volume: when(numberIn(0.1, 1)),
  showWindowOnAdhan: when(isBool),
  autostart: when(isBool),
  showPhotos: when(isBool),
});

/**
 * Settings written by an older or newer version, or by hand: each field is checked and a
 * wrong one takes its default, missing fields take their defaults at every level, unknown
 * fields are kept so they are written back.
 */
export function mergeStoredSettings(defaults: Settings, stored: Record<string, unknown>): Settings {
  return SETTINGS_RULES(stored, defaults, "settings") as Settings;
}
