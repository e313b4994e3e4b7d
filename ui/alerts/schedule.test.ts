import { describe, expect, it } from "vitest";
import { CITIES } from "../places";
import { defaultSettings, locationFromCity, type PrayerAlert, type Settings, type SoundRef } from "../state";
import { addCivilDays, type CivilDate } from "../dates";
import { computeDayTimes } from "../timetable";
import {
  ALARM_SLOTS,
  alarmId,
  buildAlarms,
  minutesPhrase,
  resolveSound,
  scheduleOptions,
  type Alarm,
} from "./schedule";

const MAKKAH = locationFromCity(CITIES[0]);
const MONDAY: CivilDate = { year: 2024, month: 3, day: 11 }; // 1 Ramadan 1445
const FRIDAY: CivilDate = { year: 2024, month: 3, day: 15 };
const MIN = 60_000;
// Makkah, 2024-03-11, default calculation settings (UTC+3).
const FAJR = Date.UTC(2024, 2, 11, 2, 17);
const SUNRISE = Date.UTC(2024, 2, 11, 3, 33);
const DHUHR = Date.UTC(2024, 2, 11, 9, 31);
const ASR = Date.UTC(2024, 2, 11, 12, 55);
const ISHA = Date.UTC(2024, 2, 11, 17, 29);

type Changes = Partial<Omit<Settings, "alerts">> & { alerts?: Partial<Settings["alerts"]> };

function settingsWith(changes: Changes = {}, prayers: Partial<Record<string, PrayerAlert>> = {}): Settings {
  const base = defaultSettings();
  const alerts = { ...base.alerts, ...changes.alerts };
  return { ...base, ...changes, alerts: { ...alerts, prayers: { ...alerts.prayers, ...prayers } } };
}

function plan(now: number, settings: Settings = settingsWith(), today: CivilDate = MONDAY): Alarm[] {
  return buildAlarms(now, today, scheduleOptions(settings, MAKKAH, 7));
}

const dayTimes = (date: CivilDate) => computeDayTimes(date, scheduleOptions(settingsWith(), MAKKAH, 7));

describe("alarmId", () => {
  it.each([
    [MONDAY, ALARM_SLOTS["fajr:main"], 316688],
    [MONDAY, ALARM_SLOTS.refresh, 316699],
    [{ year: 1970, month: 1, day: 1 }, 13, 13],
    [{ year: 1969, month: 12, day: 31 }, 0, 99_999 * 16],
    [addCivilDays(MONDAY, 100_000), 0, 316688],
  ])("%j slot %i → %i", (date, slot, id) => {
    expect(alarmId(date, slot)).toBe(id);
  });
});

describe("minutesPhrase", () => {
  it.each([
    [1, "arab", "دقيقة واحدة"],
    [2, "arab", "دقيقتان"],
    [3, "arab", "٣ دقائق"],
    [10, "arab", "١٠ دقائق"],
    [11, "arab", "١١ دقيقة"],
    [15, "latn", "15 دقيقة"],
    [60, "arab", "٦٠ دقيقة"],
  ] as const)("%i (%s) → %s", (n, numerals, phrase) => {
    expect(minutesPhrase(n, numerals)).toBe(phrase);
  });
});

describe("buildAlarms with the default settings", () => {
  it("plans 5 adhans a day for 7 days plus the refresh alarm before today's fajr", () => {
    const alarms = plan(FAJR - MIN);
    expect(alarms).toHaveLength(36);
    expect(alarms[0]).toStrictEqual({
      id: 316688,
      triggerAt: FAJR,
      kind: "adhan",
      event: "fajr",
      title: "حان الآن وقت صلاة الفجر",
      body: "مكة المكرمة · ٥:١٧ ص",
      sound: "bundled:nabawi",
    });
    expect(alarms.filter((a) => a.kind === "adhan")).toHaveLength(35);
    expect(alarms.map((a) => a.triggerAt)).toEqual([...alarms.map((a) => a.triggerAt)].sort((a, b) => a - b));
    expect(new Set(alarms.map((a) => a.id)).size).toBe(36);
  });

  it("drops today's prayers once isha has passed", () => {
    const alarms = plan(ISHA + MIN);
    expect(alarms).toHaveLength(31);
    expect(alarms.every((a) => a.triggerAt > ISHA)).toBe(true);
  });

  it("asks for a refresh at dhuhr + 30 minutes on the sixth day", () => {
    const refreshDay = addCivilDays(MONDAY, 5);
    const refresh = plan(FAJR - MIN).filter((a) => a.kind === "refresh");
    expect(refresh).toStrictEqual([
      {
        id: alarmId(refreshDay, 11),
        triggerAt: dayTimes(refreshDay).dhuhr + 30 * MIN,
        kind: "refresh",
        event: null,
        title: "افتح تطبيق نورافل لتحديث المواقيت",
        body: "جدول التنبيهات ينتهي خلال يوم. افتح التطبيق مرة ليتجدد تلقائياً.",
        sound: null,
      },
    ]);
  });

  it("keeps the id of each alarm from one sync to the next", () => {
    const early = plan(FAJR - MIN);
    const later = plan(ASR + MIN);
    const tomorrow = plan(FAJR + 24 * 3600_000, settingsWith(), addCivilDays(MONDAY, 1));
    for (const next of [later, tomorrow]) {
      const byTime = new Map(early.filter((a) => a.kind !== "refresh").map((a) => [a.triggerAt, a.id]));
      const shared = next.filter((a) => byTime.has(a.triggerAt));
      expect(shared.length).toBeGreaterThan(20);
      for (const a of shared) expect(a.id).toBe(byTime.get(a.triggerAt));
    }
  });
});

describe("buildAlarms per prayer choice", () => {
  it("makes a silent notification for mode notification and nothing for off", () => {
    const alarms = plan(
      FAJR - MIN,
      settingsWith(
        {},
        {
          fajr: { mode: "notification", reminderMinutes: 0 },
          dhuhr: { mode: "off", reminderMinutes: 10 },
        },
      ),
    );
    const fajr = alarms.filter((a) => a.event === "fajr");
    expect(fajr).toHaveLength(7);
    expect(
      fajr.every((a) => a.kind === "notification" && a.sound === null && a.title === "حان الآن وقت صلاة الفجر"),
    ).toBe(true);
    expect(alarms.filter((a) => a.event === "dhuhr")).toEqual([]);
    expect(alarms).toHaveLength(29);
  });

  it.each([
    [1, "بقي دقيقة واحدة على صلاة العصر"],
    [2, "بقي دقيقتان على صلاة العصر"],
    [10, "بقي ١٠ دقائق على صلاة العصر"],
    [11, "بقي ١١ دقيقة على صلاة العصر"],
  ])("reminds %i minutes before asr", (minutes, title) => {
    const alarms = plan(FAJR - MIN, settingsWith({}, { asr: { mode: "adhan", reminderMinutes: minutes } }));
    const reminder = alarms.find((a) => a.kind === "reminder");
    expect(reminder).toStrictEqual({
      id: alarmId(MONDAY, ALARM_SLOTS["asr:reminder"]),
      triggerAt: ASR - minutes * MIN,
      kind: "reminder",
      event: "asr",
      title,
      body: "مكة المكرمة · الأذان ٣:٥٥ م",
      sound: null,
    });
    expect(alarms.filter((a) => a.kind === "reminder")).toHaveLength(7);
  });

  it("drops a reminder already past while its prayer stays", () => {
    const alarms = plan(ASR - 5 * MIN, settingsWith({}, { asr: { mode: "adhan", reminderMinutes: 10 } }));
    expect(alarms[0]).toMatchObject({ kind: "adhan", event: "asr", triggerAt: ASR });
    expect(alarms.filter((a) => a.kind === "reminder")).toHaveLength(6);
  });

  it("names Friday's dhuhr al-jumu'ah in the alarm and its reminder", () => {
    const alarms = plan(FAJR - MIN, settingsWith({}, { dhuhr: { mode: "adhan", reminderMinutes: 5 } }));
    const dhuhr = (date: CivilDate) =>
      alarms
        .filter(
          (a) =>
            a.id === alarmId(date, ALARM_SLOTS["dhuhr:main"]) || a.id === alarmId(date, ALARM_SLOTS["dhuhr:reminder"]),
        )
        .map((a) => a.title);
    expect(dhuhr(FRIDAY)).toEqual(["بقي ٥ دقائق على صلاة الجمعة", "حان الآن وقت صلاة الجمعة"]);
    expect(dhuhr(MONDAY)).toEqual(["بقي ٥ دقائق على صلاة الظهر", "حان الآن وقت صلاة الظهر"]);
  });

  it("writes the body with Western digits and the 24-hour clock", () => {
    const alarms = plan(FAJR - MIN, settingsWith({ numerals: "latn", clock: "24h" }));
    expect(alarms.find((a) => a.triggerAt === DHUHR)?.body).toBe("مكة المكرمة · 12:31");
    expect(alarms[0].body).toBe("مكة المكرمة · 05:17");
  });
});

describe("buildAlarms extras", () => {
  it("adds adhkar alarms 20 minutes after fajr and asr, the only ones with a link", () => {
    const alarms = plan(FAJR - MIN, settingsWith({ alerts: { azkarMorning: true, azkarEvening: true } }));
    const azkar = alarms.filter((a) => a.kind === "azkar");
    expect(azkar).toHaveLength(14);
    expect(azkar.slice(0, 2)).toStrictEqual([
      {
        id: alarmId(MONDAY, 12),
        triggerAt: FAJR + 20 * MIN,
        kind: "azkar",
        event: null,
        title: "أذكار الصباح",
        body: "اضغط لفتح الأذكار",
        sound: null,
        url: "noravel://azkar/morning",
      },
      {
        id: alarmId(MONDAY, 13),
        triggerAt: ASR + 20 * MIN,
        kind: "azkar",
        event: null,
        title: "أذكار المساء",
        body: "اضغط لفتح الأذكار",
        sound: null,
        url: "noravel://azkar/evening",
      },
    ]);
    expect(alarms.filter((a) => "url" in a)).toEqual(azkar);
  });

  it("marks sunrise when asked", () => {
    const alarms = plan(FAJR - MIN, settingsWith({ alerts: { sunrise: true } }));
    expect(alarms.filter((a) => a.kind === "sunrise")).toHaveLength(7);
    expect(alarms[1]).toStrictEqual({
      id: alarmId(MONDAY, 10),
      triggerAt: SUNRISE,
      kind: "sunrise",
      event: "sunrise",
      title: "الشروق — انتهى وقت صلاة الفجر",
      body: "مكة المكرمة · ٦:٣٣ ص",
      sound: null,
    });
  });

  const allOff = Object.fromEntries(
    ["fajr", "dhuhr", "asr", "maghrib", "isha"].map((p) => [p, { mode: "off" as const, reminderMinutes: 15 }]),
  );
  it.each([
    ["alerts disabled", settingsWith({ alerts: { enabled: false, sunrise: true } }), FAJR - MIN, 0],
    ["every prayer off", settingsWith({}, allOff), FAJR - MIN, 0],
    ["everything already past", settingsWith(), Date.UTC(2024, 3, 1), 0],
    ["only sunrise left", settingsWith({ alerts: { sunrise: true } }, allOff), FAJR - MIN, 8],
  ])("adds the refresh alarm only when something else is left: %s", (_name, settings, now, count) => {
    const alarms = plan(now, settings);
    expect(alarms).toHaveLength(count);
    expect(alarms.filter((a) => a.kind === "refresh")).toHaveLength(count ? 1 : 0);
  });
});

describe("sounds", () => {
  const file: SoundRef = { kind: "file", name: "a.mp3", uri: "/home/u/a.mp3" };
  const system: SoundRef = { kind: "system" };
  const nabawi: SoundRef = { kind: "bundled", id: "nabawi", name: "x" };
  const missing: SoundRef = { kind: "bundled", id: "malmo-fajr-2012", name: "y" };

  it.each([
    [nabawi, "full", "bundled:nabawi"],
    [nabawi, "short", "bundled:nabawi-short"],
    [file, "full", "/home/u/a.mp3"],
    [file, "short", "bundled:nabawi-short"],
    [system, "full", null],
    [system, "short", "bundled:nabawi-short"],
    [missing, "full", "bundled:malmo-fajr-2012"],
    [missing, "short", "bundled:nabawi-short"],
    [null, "full", null],
    [null, "short", "bundled:nabawi-short"],
  ] as const)("resolves %j as %s to %j", (sound, variant, expected) => {
    expect(resolveSound(sound, variant)).toBe(expected);
  });

  const firstDay = (settings: Settings) =>
    Object.fromEntries(
      plan(FAJR - MIN, settings)
        .slice(0, 5)
        .map((a) => [a.event, a.sound]),
    );
  const short = { mode: "short", reminderMinutes: 0 };

  it.each([
    ["a user file for fajr", { fajrSound: file }, {}, { fajr: "/home/u/a.mp3", dhuhr: "bundled:nabawi" }],
    [
      "short fajr with a user file",
      { fajrSound: file },
      { fajr: short },
      { fajr: "bundled:nabawi-short", dhuhr: "bundled:nabawi" },
    ],
    [
      "short with the system sound",
      { adhanSound: system },
      { dhuhr: short },
      { fajr: null, dhuhr: "bundled:nabawi-short" },
    ],
    [
      "short fajr with a missing catalogue sound",
      { fajrSound: missing },
      { fajr: short },
      { fajr: "bundled:nabawi-short", dhuhr: "bundled:nabawi" },
    ],
    [
      "a short sound never used for a full adhan",
      { shortSound: file, adhanSound: system },
      { asr: short },
      { fajr: null, asr: "bundled:nabawi-short" },
    ],
  ])("chooses the adhan sound: %s", (_name, alerts, prayers, expected) => {
    const sounds = firstDay(
      settingsWith({ alerts: alerts as Partial<Settings["alerts"]> }, prayers as Record<string, PrayerAlert>),
    );
    expect(sounds).toMatchObject(expected);
  });
});
