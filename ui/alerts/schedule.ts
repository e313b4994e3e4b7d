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
import type { HijriDate } from "../calendar";
import {
  JUMUAH_NAME,
  computeDayTimes,
  formatClock,
  hijriDateFor,
  isRamadan,
  prayerDisplayName,
  zonedWallClock,
  type DayContext,
  type DayTimes,
  type ClockFormat,
  type Numerals,
} from "../timetable";
import { NOUNS, countPhrase } from "../widgets";

const FRIDAY = 5;
/** The link of the al-Kahf reminder: the reader opens the surah where this Friday's reading stopped. */
export const KAHF_LINK = "noravel://quran/kahf";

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
  /** Minutes before fajr of imsak in Ramadan; 10 when absent. */
  imsakMinutes?: number;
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
  // From here on the ids come from a second bank (see alarmId), so those above keep theirs.
  "fajr:iqama": 16,
  "dhuhr:iqama": 17,
  "asr:iqama": 18,
  "maghrib:iqama": 19,
  "isha:iqama": 20,
  "friday:reminder": 21,
  "friday:kahf": 22,
  suhoor: 23,
  occasion: 24,
});

/** Where a click on the khatmah reminder leads: today's portion. */
export const KHATMAH_LINK = "noravel://quran/khatmah";

const MINUTE_MS = 60_000;
const AZKAR_DELAY_MS = 1_200_000;
const REFRESH_DELAY_MS = 1_800_000;
const ID_DAY_CYCLE = 100_000;
const SEP = " \u00B7 ";
/** The new month's notice comes a little after the maghrib adhan, not over it. */
const OCCASION_DELAY_MS = 600_000;
const DEFAULT_IMSAK_MINUTES = 10;

/**
 * The same day and slot give the same id in every sync, so the host never fires an alarm
 * twice; ids stay unique within any plan shorter than the day cycle. Slots of 16 and more
 * take banks of ids above every id of the first sixteen, which keep the ids they always had.
 */
export function alarmId(date: CivilDate, slot: number): number {
  const days = daysFromCivil(date);
  const cycled = ((days % ID_DAY_CYCLE) + ID_DAY_CYCLE) % ID_DAY_CYCLE;
  const bank = Math.floor(slot / 16);
  return bank * ID_DAY_CYCLE * 16 + cycled * 16 + (slot % 16);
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

/** Imsak in Ramadan: fajr less the chosen minutes. */
export function imsakOf(fajr: Instant, imsakMinutes = DEFAULT_IMSAK_MINUTES): Instant {
  return fajr - imsakMinutes * MINUTE_MS;
}

/** The instant of a prayer's iqama, or null when none is set for it. */
export function iqamaOf(prayer: FivePrayer, adhan: Instant, alerts: AlertSettings): Instant | null {
  const minutes = alerts.iqama?.[prayer] ?? 0;
  return minutes > 0 && isValidInstant(adhan) ? adhan + minutes * MINUTE_MS : null;
}

/** The notice for the evening before a Hijri date, when that date opens Ramadan or Shawwal. */
export function occasionTitle(tomorrow: HijriDate | null): string | null {
  if (tomorrow?.day !== 1) return null;
  if (tomorrow.month === 9) return "غداً أول أيام رمضان";
  if (tomorrow.month === 10) return "غداً عيد الفطر";
  return null;
}

function dayAlarms(date: CivilDate, options: ScheduleOptions): Alarm[] {
  const { timeZone, numerals, clock } = options;
  const resolve = options.resolveSound ?? resolveSound;
  const weekday = civilWeekday(date);
  const times = computeDayTimes(date, options);
  const clockOf = (instant: Instant) => formatClock(instant, { timeZone, numerals, clock });
  return [
    ...prayerAlarms(date, weekday, times, options, resolve, clockOf),
    ...iqamaAlarms(date, weekday, times, options, resolve, clockOf),
    ...fridayAlarms(date, weekday, times, options, clockOf),
    ...ramadanAlarms(date, times, options, clockOf),
  ];
}

type Resolve = NonNullable<ScheduleOptions["resolveSound"]>;
type ClockOf = (instant: Instant) => string;

function iqamaAlarms(
  date: CivilDate,
  weekday: number,
  times: DayTimes,
  options: ScheduleOptions,
  resolve: Resolve,
  clockOf: ClockOf,
): Alarm[] {
  const { alerts, placeName } = options;
  if (alerts.iqamaAlert === "off") return [];
  const alarms: Alarm[] = [];
  for (const prayer of FIVE_PRAYERS) {
    const at = iqamaOf(prayer, times[prayer], alerts);
    if (at === null) continue;
    const sounded = alerts.iqamaAlert === "short";
    alarms.push({
      id: alarmId(date, ALARM_SLOTS[`${prayer}:iqama`]),
      triggerAt: Math.round(at),
      kind: "iqama",
      event: prayer,
      title: `حان وقت إقامة صلاة ${prayerDisplayName(prayer, weekday)}`,
      body: placeName + SEP + clockOf(at),
      // A sound on an iqama plays the short adhan; without one the host only notifies.
      sound: sounded ? resolve(alerts.shortSound ?? alerts.adhanSound, "short") : null,
    });
  }
  return alarms;
}

function fridayAlarms(
  date: CivilDate,
  weekday: number,
  times: DayTimes,
  options: ScheduleOptions,
  clockOf: ClockOf,
): Alarm[] {
  const { alerts, placeName, numerals, timeZone } = options;
  const friday = alerts.friday;
  if (weekday !== FRIDAY || !friday) return [];
  const alarms: Alarm[] = [];
  if (friday.reminder && isValidInstant(times.dhuhr)) {
    alarms.push({
      id: alarmId(date, ALARM_SLOTS["friday:reminder"]),
      triggerAt: Math.round(times.dhuhr - friday.reminderMinutes * MINUTE_MS),
      kind: "reminder",
      event: "dhuhr",
      title: `بقي ${minutesPhrase(friday.reminderMinutes, numerals)} على صلاة ${JUMUAH_NAME}`,
      body: `${placeName}${SEP}الأذان ${clockOf(times.dhuhr)}`,
      sound: null,
    });
  }
  if (friday.kahf) {
    alarms.push({
      id: alarmId(date, ALARM_SLOTS["friday:kahf"]),
      triggerAt: zonedWallClock(date, friday.kahfMinute, timeZone),
      kind: "kahf",
      event: null,
      title: "سورة الكهف يوم الجمعة",
      body: "اضغط لفتح السورة في المصحف",
      sound: null,
      url: KAHF_LINK,
    });
  }
  return alarms;
}

function ramadanAlarms(date: CivilDate, times: DayTimes, options: ScheduleOptions, clockOf: ClockOf): Alarm[] {
  const { alerts, placeName, numerals } = options;
  const adjustment = options.hijriAdjustment ?? 0;
  const imsakMinutes = options.imsakMinutes ?? DEFAULT_IMSAK_MINUTES;
  const alarms: Alarm[] = [];
  const suhoor = alerts.suhoorMinutes ?? 0;
  if (suhoor > 0 && isValidInstant(times.fajr) && isRamadan(date, adjustment)) {
    const imsak = imsakOf(times.fajr, imsakMinutes);
    alarms.push({
      id: alarmId(date, ALARM_SLOTS.suhoor),
      triggerAt: Math.round(imsak - suhoor * MINUTE_MS),
      kind: "suhoor",
      event: "fajr",
      title: `السحور: بقي ${minutesPhrase(suhoor, numerals)} على الإمساك`,
      body: `${placeName}${SEP}الإمساك ${clockOf(imsak)}`,
      sound: null,
    });
  }
  const tomorrow = addCivilDays(date, 1);
  const title = occasionTitle(hijriDateFor(tomorrow, adjustment));
  if (title && isValidInstant(times.maghrib)) {
    let body = "تقبّل الله منا ومنكم";
    if (title.includes("رمضان")) {
      const fajr = computeDayTimes(tomorrow, options).fajr;
      body = isValidInstant(fajr) ? `${placeName}${SEP}الإمساك ${clockOf(imsakOf(fajr, imsakMinutes))}` : placeName;
    }
    alarms.push({
      id: alarmId(date, ALARM_SLOTS.occasion),
      triggerAt: times.maghrib + OCCASION_DELAY_MS,
      kind: "occasion",
      event: null,
      title,
      body,
      sound: null,
    });
  }
  return alarms;
}

function prayerAlarms(
  date: CivilDate,
  weekday: number,
  times: DayTimes,
  options: ScheduleOptions,
  resolve: Resolve,
  clockOf: ClockOf,
): Alarm[] {
  const { alerts, placeName, numerals } = options;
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
      triggerAt: zonedWallClock(date, reminder, options.timeZone),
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
  const muted = options.alerts.mutedAdhan;
  for (const [i, alarm] of planned.entries()) {
    // The one adhan the user silenced only notifies.
    if (muted && alarm.id === muted.id && alarm.kind === "adhan")
      planned[i] = { ...alarm, kind: "notification", sound: null };
  }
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
    imsakMinutes: settings.imsakMinutes,
    days,
    resolveSound,
  };
}
