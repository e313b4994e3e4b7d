import { defaultCalcSettings, type CalcSettings } from "../engine";
import type { ClockFormat, Numerals } from "../timetable";
import { ADHAN_SOUND_CATALOGUE, catalogueSoundRef, type SoundRef } from "./sounds";
import { mergeStoredSettings } from "./settingsValidation";
import { PersistedStore, type KeyValueStorage } from "./store";

export const SETTINGS_KEY = "noravel-desktop-settings";

export const FIVE_PRAYERS = ["fajr", "dhuhr", "asr", "maghrib", "isha"] as const;
export type FivePrayer = (typeof FIVE_PRAYERS)[number];

export type PrayerMode = "adhan" | "short" | "notification" | "off";

export interface PrayerAlert {
  mode: PrayerMode;
  /** Minutes before the prayer; 0 for no reminder. */
  reminderMinutes: number;
}

export interface AlertSettings {
  enabled: boolean;
  prayers: Record<FivePrayer, PrayerAlert>;
  sunrise: boolean;
  adhanSound: SoundRef;
  /** Null: fajr uses `adhanSound`. */
  fajrSound: SoundRef | null;
  /** Null: the short adhan is cut from the prayer's own sound. */
  shortSound: SoundRef | null;
  azkarMorning: boolean;
  azkarEvening: boolean;
  /** Minutes from each prayer's adhan to its iqama, 1–60; 0 for none. */
  iqama: Record<FivePrayer, number>;
  /** At the iqama: the short adhan sound, a notification, or nothing. */
  iqamaAlert: IqamaAlert;
  friday: FridaySettings;
  /** Minutes before imsak for the suhoor reminder in Ramadan; 0 for none. */
  suhoorMinutes: number;
  /** The one coming adhan the user silenced: its alarm id and time. */
  mutedAdhan: MutedAdhan | null;
}

export type IqamaAlert = "short" | "notification" | "off";

export interface FridaySettings {
  /** A reminder `reminderMinutes` before the Friday prayer. */
  reminder: boolean;
  /** 10–120. */
  reminderMinutes: number;
  /** A reminder to read al-Kahf on Friday at `kahfMinute` (minutes after midnight). */
  kahf: boolean;
  kahfMinute: number;
}

export interface MutedAdhan {
  id: number;
  at: number;
}

/** The chosen place: a copy of a catalogue city. */
export interface Location {
  cityId: string;
  name: string;
  latitude: number;
  longitude: number;
  country: string;
  timeZone: string;
}

/** The optional rows of duha and the night's times. */
export interface NightSettings {
  show: boolean;
  /** Minutes after sunrise, 10–30. */
  duhaMinutes: number;
}

export interface Settings {
  location: Location | null;
  calc: CalcSettings;
  hijriAdjustment: number;
  numerals: Numerals;
  clock: ClockFormat;
  alerts: AlertSettings;
  volume: number;
  showWindowOnAdhan: boolean;
  /** The desktop's media players are paused (and the recitation stopped) while an adhan plays. */
  pauseMediaOnAdhan: boolean;
  autostart: boolean;
  showPhotos: boolean;
  night: NightSettings;
  /** Minutes before fajr of imsak in Ramadan, 0–20. */
  imsakMinutes: number;
  /** The Hijri date shown turns at maghrib instead of midnight. */
  hijriFromMaghrib: boolean;
}

/** The settings' `location` for a catalogue city. */
export function locationFromCity(city: {
  id: string;
  name: string;
  latitude: number;
  longitude: number;
  country: string;
  timeZone: string;
}): Location {
  const { id, name, latitude, longitude, country, timeZone } = city;
  return { cityId: id, name, latitude, longitude, country, timeZone };
}

export function defaultAlertSettings(): AlertSettings {
  const prayers = {} as Record<FivePrayer, PrayerAlert>;
  const iqama = {} as Record<FivePrayer, number>;
  for (const prayer of FIVE_PRAYERS) {
    prayers[prayer] = { mode: "adhan", reminderMinutes: 0 };
    iqama[prayer] = 0;
  }
  return {
    enabled: true,
    prayers,
    sunrise: false,
    adhanSound: catalogueSoundRef(ADHAN_SOUND_CATALOGUE.default) ?? { kind: "system" },
    fajrSound: catalogueSoundRef(ADHAN_SOUND_CATALOGUE.defaultFajr),
    shortSound: null,
    azkarMorning: false,
    azkarEvening: false,
    iqama,
    iqamaAlert: "notification",
    friday: { reminder: false, reminderMinutes: 45, kahf: false, kahfMinute: 9 * 60 },
    suhoorMinutes: 0,
    mutedAdhan: null,
  };
}

/** A fresh record of the default settings. */
export function defaultSettings(): Settings {
  return {
    location: null,
    calc: defaultCalcSettings(),
    hijriAdjustment: 0,
    numerals: "arab",
    clock: "12h",
    alerts: defaultAlertSettings(),
    volume: 0.9,
    showWindowOnAdhan: true,
    pauseMediaOnAdhan: true,
    autostart: true,
    showPhotos: true,
    night: { show: false, duhaMinutes: 15 },
    imsakMinutes: 10,
    hijriFromMaghrib: false,
  };
}

/** The settings store, which also knows which fields the stored record held when it loaded. */
export type SettingsStore = PersistedStore<Settings> & { readonly storedFields: ReadonlySet<string> };

export function createSettingsStore(storage?: KeyValueStorage | null): SettingsStore {
  let storedFields = new Set<string>();
  const store = new PersistedStore(SETTINGS_KEY, defaultSettings(), {
    storage,
    merge: (defaults, stored) => {
      storedFields = new Set(Object.keys(stored));
      return mergeStoredSettings(defaults, stored);
    },
  });
  return Object.assign(store, { storedFields: storedFields as ReadonlySet<string> });
}

/** The user's settings, loaded once when the page starts. */
export const settingsStore = createSettingsStore();
