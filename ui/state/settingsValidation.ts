import { HighLatitudeRule, Madhab, PolarCircleResolution } from "../engine";
import { eachDefault, isBool, isString, numberIn, oneOf, orNull, record, when, wholeIn } from "./recordRules";
import type { Settings } from "./settings";
import { isRecord } from "./store";

// A bad volume must not cost the user their alarms: each stored setting is checked on its own.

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

function isMutedAdhan(v: unknown): boolean {
  return isRecord(v) && Number.isSafeInteger(v.id) && Number.isSafeInteger(v.at);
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
    polarCircleResolution: when(
      oneOf(PolarCircleResolution.AqrabYaum, PolarCircleResolution.AqrabBalad, PolarCircleResolution.Unresolved),
    ),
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
    iqama: eachDefault(when(wholeIn(0, 60))),
    iqamaAlert: when(oneOf("short", "notification", "off")),
    friday: record({
      reminder: when(isBool),
      reminderMinutes: when(wholeIn(10, 120)),
      kahf: when(isBool),
      kahfMinute: when(wholeIn(0, 24 * 60 - 1)),
    }),
    suhoorMinutes: when(wholeIn(0, 120)),
    mutedAdhan: when(orNull(isMutedAdhan)),
  }),
  volume: when(numberIn(0.1, 1)),
  showWindowOnAdhan: when(isBool),
  pauseMediaOnAdhan: when(isBool),
  autostart: when(isBool),
  showPhotos: when(isBool),
  night: record({
    show: when(isBool),
    duhaMinutes: when(wholeIn(10, 30)),
  }),
  imsakMinutes: when(wholeIn(0, 20)),
  hijriFromMaghrib: when(isBool),
});

/**
 * Settings written by an older or newer version, or by hand: each field is checked and a
 * wrong one takes its default, missing fields take their defaults at every level, unknown
 * fields are kept so they are written back.
 */
export function mergeStoredSettings(defaults: Settings, stored: Record<string, unknown>): Settings {
  return SETTINGS_RULES(stored, defaults, "settings") as Settings;
}
