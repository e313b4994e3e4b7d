import type { HostAlarm } from "../bridge";
import { addCivilDays, civilWeekday, daysFromCivil, type CivilDate } from "../dates";
import { isValidInstant, type Instant } from "../engine";
import {
  ADHAN_SOUND_CATALOGUE,
  FIVE_PRAYERS,
  hasShortVariant,
  type AlertSettings,
  type FivePrayer,
  type Location,
  type Settings,
  type SoundRef,
} from "../state";
import {
  computeDayTimes,
  formatClock,
  prayerDisplayName,
  type DayContext,
  type ClockFormat,
  type Numerals,
  zoneOffsetMs,
} from "../timetable";
import { NOUNS, countPhrase } from "../widgets";

/** One timed action for the host's scheduler. */
export type Alarm = HostAlarm;

export type SoundVariant = "full" | "short";

export interface ScheduleOptions extends DayContext {
  alerts: AlertSettings;
  /** The place's Arabic name, shown in notification bodies. */
  placeName: string;
  timeZone: string;
  numerals: Numerals;
  clock: ClockFormat;
  /** Days to plan, today first; 14 when absent. */
  days?: number;
  resolveSound?: (sound: SoundRef | null | undefined, variant?: SoundVariant) => string | null;
  /** The daily khatmah reminder, minutes after the place's midnight; none when absent or null. */
  khatmahReminder?: number | null;
}

/** Number per alarm type, part of each alarm's id. */
export const ALARM_SLOTS: Readonly<Record<string, number>> = Object.freeze({
  "fajr:main": 0,
  "dhuhr:main": 1,
  "asr:main": 2,
  "maghrib:main": 3,
  "isha:main": 4,
  "fajr:reminder": 5,
  "dhuhr:reminder": 6,
  "asr:reminder": 7,
  "maghrib:reminder": 8,
  "isha:reminder": 9,
  sunrise: 10,
  refresh: 11,
  "azkar:morning": 12,
  "azkar:evening": 13,
  khatmah: 14,
});

/** Where a click on the khatmah reminder leads: today's portion. */
export const KHATMAH_LINK = "noravel://quran/khatmah";

const MINUTE_MS = 60_000;
const AZKAR_DELAY_MS = 1_200_000;
const REFRESH_DELAY_MS = 1_800_000;
const ID_DAY_CYCLE = 100_000;
const SEP = " \u00B7 ";

/**
 * The same day and slot give the same id in every sync, so the host never fires an alarm
 * twice; ids stay unique within any plan shorter than the day cycle.
 */
export function alarmId(date: CivilDate, slot: number): number {
  const days = daysFromCivil(date);
  const cycled = ((days % ID_DAY_CYCLE) + ID_DAY_CYCLE) % ID_DAY_CYCLE;
  return cycled * 16 + slot;
}

/** "n minutes" in Arabic, with the dual and the plural of three to ten. */
export function minutesPhrase(n: number, numerals: Numerals = "arab"): string {
  return countPhrase(n, NOUNS.minute, numerals);
}

function shortVariantId(sound: SoundRef | null | undefined): string | undefined {
  if (sound?.kind === "bundled" && hasShortVariant(sound.id)) return sound.id;
  if (hasShortVariant(ADHAN_SOUND_CATALOGUE.default)) return ADHAN_SOUND_CATALOGUE.default;
  return ADHAN_SOUND_CATALOGUE.items.find((item) => item.short)?.id;
}

/**
 * The host's sound string for a sound reference: "bundled:<id>" (with "-short" for the
 * short adhan), a file path, or null for the host's own default recording.
 */
export function resolveSound(sound: SoundRef | null | undefined, variant: SoundVariant = "full"): string | null {
  if (variant === "short") {
    const id = shortVariantId(sound);
    if (id !== undefined) return `bundled:${id}-short`;
  }
  if (sound?.kind === "bundled") return sound.id ? `bundled:${sound.id}` : null;
  if (sound?.kind === "file") return sound.uri || null;
  return null;
}

function adhanSound(
  prayer: FivePrayer,
  mode: string,
  alerts: AlertSettings,
  resolve: NonNullable<ScheduleOptions["resolveSound"]>,
) {
  const own = prayer === "fajr" && alerts.fajrSound ? alerts.fajrSound : alerts.adhanSound;
  if (mode === "short") return resolve(alerts.shortSound ?? own, "short");
  return resolve(own, "full");
}

/** The instant of a minute of a day on the place's clock. */
function zonedMinute(date: CivilDate, minutes: number, timeZone: string): Instant {
  const local = Date.UTC(date.year, date.month - 1, date.day) + minutes * MINUTE_MS;
  return local - zoneOffsetMs(local - zoneOffsetMs(local, timeZone), timeZone);
}

function dayAlarms(date: CivilDate, options: ScheduleOptions): Alarm[] {
  const { alerts, placeName, timeZone, numerals, clock } = options;
  const resolve = options.resolveSound ?? resolveSound;
  const weekday = civilWeekday(date);
  const times = computeDayTimes(date, options);
  const clockOf = (instant: Instant) => formatClock(instant, { timeZone, numerals, clock });
  const alarms: Alarm[] = [];

  for (const prayer of FIVE_PRAYERS) {
    const choice = alerts.prayers?.[prayer];
    const instant = times[prayer];
    if (!choice || choice.mode === "off" || !isValidInstant(instant)) continue;
    const name = prayerDisplayName(prayer, weekday);
    const isAdhan = choice.mode === "adhan" || choice.mode === "short";
    alarms.push({
      id: alarmId(date, ALARM_SLOTS[`${prayer}:main`]),
      triggerAt: instant,
      kind: isAdhan ? "adhan" : "notification",
      event: prayer,
      title: `حان الآن وقت صلاة ${name}`,
      body: placeName + SEP + clockOf(instant),
      sound: isAdhan ? adhanSound(prayer, choice.mode, alerts, resolve) : null,
    });
    const minutes = choice.reminderMinutes;
    if (minutes > 0) {
      alarms.push({
        id: alarmId(date, ALARM_SLOTS[`${prayer}:reminder`]),
        // The host takes whole milliseconds only.
        triggerAt: Math.round(instant - minutes * MINUTE_MS),
        kind: "reminder",
        event: prayer,
        title: `بقي ${minutesPhrase(minutes, numerals)} على صلاة ${name}`,
        body: `${placeName}${SEP}الأذان ${clockOf(instant)}`,
        sound: null,
      });
    }
  }

  const azkar = [
    [alerts.azkarMorning, times.fajr, "morning", "أذكار الصباح", ALARM_SLOTS["azkar:morning"]],
    [alerts.azkarEvening, times.asr, "evening", "أذكار المساء", ALARM_SLOTS["azkar:evening"]],
  ] as const;
  for (const [on, after, part, title, slot] of azkar) {
    if (!on || !isValidInstant(after)) continue;
    alarms.push({
      id: alarmId(date, slot),
      triggerAt: after + AZKAR_DELAY_MS,
      kind: "azkar",
      event: null,
      title,
      body: "اضغط لفتح الأذكار",
      sound: null,
      url: `noravel://azkar/${part}`,
    });
  }

  const reminder = options.khatmahReminder;
  if (reminder !== undefined && reminder !== null) {
    alarms.push({
      id: alarmId(date, ALARM_SLOTS.khatmah),
      triggerAt: zonedMinute(date, reminder, timeZone),
      kind: "khatmah",
      event: null,
      title: "ورد الختمة",
      body: "اضغط لفتح ورد اليوم",
      sound: null,
      url: KHATMAH_LINK,
    });
  }

  if (alerts.sunrise && isValidInstant(times.sunrise)) {
    alarms.push({
      id: alarmId(date, ALARM_SLOTS.sunrise),
      triggerAt: times.sunrise,
      kind: "sunrise",
      event: "sunrise",
      title: "الشروق — انتهى وقت صلاة الفجر",
      body: placeName + SEP + clockOf(times.sunrise),
      sound: null,
    });
  }
  return alarms;
}

/**
 * The alarms of `days` days from `today` (the place's date at `now`) that are still ahead,
 * plus one alarm asking the user to open the app before the plan runs out; by time.
 */
export function buildAlarms(now: Instant, today: CivilDate, options: ScheduleOptions): Alarm[] {
  if (!options.alerts.enabled) return [];
  const days = options.days ?? 14;
  const planned: Alarm[] = [];
  for (let i = 0; i < days; i++) planned.push(...dayAlarms(addCivilDays(today, i), options));

  // Array sort is stable: alarms at the same instant keep their planning order.
  const ahead = planned.filter((alarm) => alarm.triggerAt > now).sort((a, b) => a.triggerAt - b.triggerAt);
  if (ahead.length === 0) return ahead;

  const refreshDay = addCivilDays(today, days - 2);
  const dhuhr = computeDayTimes(refreshDay, options).dhuhr;
  if (isValidInstant(dhuhr)) {
    ahead.push({
      id: alarmId(refreshDay, ALARM_SLOTS.refresh),
      triggerAt: dhuhr + REFRESH_DELAY_MS,
      kind: "refresh",
      event: null,
      title: "افتح تطبيق نورافل لتحديث المواقيت",
      body: "جدول التنبيهات ينتهي خلال يوم. افتح التطبيق مرة ليتجدد تلقائياً.",
      sound: null,
    });
  }
  return ahead.sort((a, b) => a.triggerAt - b.triggerAt);
}

/** Builder options for the settings' place and choices. */
export function scheduleOptions(settings: Settings, location: Location, days: number): ScheduleOptions {
  return {
    coordinates: location,
    settings: settings.calc,
    countryCode: location.country,
    hijriAdjustment: settings.hijriAdjustment,
    alerts: settings.alerts,
    placeName: location.name,
    timeZone: location.timeZone,
    numerals: settings.numerals,
    clock: settings.clock,
    days,
    resolveSound,
  };
}
