import { describe, expect, it } from "vitest";
import { CITIES } from "../places";
import { defaultSettings, locationFromCity, type Settings } from "../state";
import { addCivilDays, type CivilDate } from "../dates";
import { computeDayTimes } from "../timetable";
import { ALARM_SLOTS, KAHF_LINK, alarmId, buildAlarms, scheduleOptions, type Alarm } from "./schedule";

// Iqama, Friday and Ramadan alarms of the week's plan.

const MAKKAH = locationFromCity(CITIES[0]);
const MONDAY: CivilDate = { year: 2024, month: 3, day: 11 }; // 1 Ramadan 1445
const FRIDAY: CivilDate = { year: 2024, month: 3, day: 15 };
const MIN = 60_000;
// Makkah, 2024-03-11, default calculation settings (UTC+3).
const FAJR = Date.UTC(2024, 2, 11, 2, 17);
const ASR = Date.UTC(2024, 2, 11, 12, 55);

type AlertChanges = Partial<Settings["alerts"]>;

function settingsWith(alerts: AlertChanges = {}, rest: Partial<Omit<Settings, "alerts">> = {}): Settings {
  const base = defaultSettings();
  return { ...base, ...rest, alerts: { ...base.alerts, ...alerts } };
}

function plan(now: number, settings: Settings, today: CivilDate = MONDAY): Alarm[] {
  return buildAlarms(now, today, scheduleOptions(settings, MAKKAH, 7));
}

const times = (date: CivilDate, settings = settingsWith()) =>
  computeDayTimes(date, scheduleOptions(settings, MAKKAH, 7));
const ofKind = (alarms: Alarm[], kind: string) => alarms.filter((a) => a.kind === kind);
const iqamaEvery = (minutes: number) => ({
  fajr: minutes,
  dhuhr: minutes,
  asr: minutes,
  maghrib: minutes,
  isha: minutes,
});

function countByKind(alarms: Alarm[]): Record<string, number> {
  const counts: Record<string, number> = {};
  for (const a of alarms) counts[a.kind] = (counts[a.kind] ?? 0) + 1;
  return counts;
}

describe("alarm ids of the added kinds", () => {
  it("come from a second bank and leave the first sixteen slots' ids as they were", () => {
    expect(alarmId(MONDAY, ALARM_SLOTS["fajr:main"])).toBe(316688);
    expect(alarmId(MONDAY, ALARM_SLOTS["fajr:iqama"])).toBe(1_600_000 + 316688);
    expect(alarmId(MONDAY, ALARM_SLOTS.occasion)).toBe(1_600_000 + 316688 + 8);
  });

  it("are unique within a week with every kind on", () => {
    const settings = settingsWith(
      {
        iqama: iqamaEvery(10),
        friday: { reminder: true, reminderMinutes: 45, kahf: true, kahfMinute: 540 },
        suhoorMinutes: 30,
        sunrise: true,
        azkarMorning: true,
        azkarEvening: true,
        prayers: Object.fromEntries(
          ["fajr", "dhuhr", "asr", "maghrib", "isha"].map((p) => [p, { mode: "adhan", reminderMinutes: 15 }]),
        ) as Settings["alerts"]["prayers"],
      },
      {},
    );
    const alarms = plan(FAJR - MIN, settings, addCivilDays(MONDAY, -2));
    expect(new Set(alarms.map((a) => a.id)).size).toBe(alarms.length);
  });
});

describe("iqama alarms", () => {
  it.each([
    ["notification", null],
    ["short", "bundled:nabawi-short"],
  ] as const)("with the iqama alert %s: one alarm after each set prayer", (iqamaAlert, sound) => {
    const settings = settingsWith({ iqama: { ...iqamaEvery(0), asr: 15 }, iqamaAlert });
    const iqamas = ofKind(plan(FAJR - MIN, settings), "iqama");
    expect(iqamas).toHaveLength(7);
    expect(iqamas[0]).toStrictEqual({
      id: alarmId(MONDAY, ALARM_SLOTS["asr:iqama"]),
      triggerAt: ASR + 15 * MIN,
      kind: "iqama",
      event: "asr",
      title: "حان وقت إقامة صلاة العصر",
      body: "مكة المكرمة · ٤:١٠ م",
      sound,
    });
  });

  it("names the Friday prayer on Friday, and none comes when the iqama alert is off", () => {
    const on = settingsWith({ iqama: { ...iqamaEvery(0), dhuhr: 30 } });
    const friday = ofKind(plan(FAJR - MIN, on), "iqama").find(
      (a) => a.id === alarmId(FRIDAY, ALARM_SLOTS["dhuhr:iqama"]),
    );
    expect(friday?.title).toBe("حان وقت إقامة صلاة الجمعة");
    expect(friday?.triggerAt).toBe(times(FRIDAY).dhuhr + 30 * MIN);
    expect(ofKind(plan(FAJR - MIN, { ...on, alerts: { ...on.alerts, iqamaAlert: "off" } }), "iqama")).toEqual([]);
  });
});

describe("Friday alarms", () => {
  const friday = { reminder: true, reminderMinutes: 45, kahf: true, kahfMinute: 540 };

  it("remind once a week before the Friday prayer, even with dhuhr's own alerts off", () => {
    const settings = settingsWith({
      friday,
      prayers: { ...defaultSettings().alerts.prayers, dhuhr: { mode: "off", reminderMinutes: 0 } },
    });
    const reminders = ofKind(plan(FAJR - MIN, settings), "reminder");
    expect(reminders).toHaveLength(1);
    expect(reminders[0]).toMatchObject({
      id: alarmId(FRIDAY, ALARM_SLOTS["friday:reminder"]),
      triggerAt: times(FRIDAY).dhuhr - 45 * MIN,
      event: "dhuhr",
      title: "بقي ٤٥ دقيقة على صلاة الجمعة",
    });
  });

  it.each([
    [540, Date.UTC(2024, 2, 15, 6, 0)],
    [615, Date.UTC(2024, 2, 15, 7, 15)],
  ])("the al-Kahf reminder at minute %i of Friday in Makkah's zone carries the reader link", (kahfMinute, at) => {
    const kahf = ofKind(plan(FAJR - MIN, settingsWith({ friday: { ...friday, kahfMinute } })), "kahf");
    expect(kahf).toHaveLength(1);
    expect(kahf[0]).toMatchObject({ triggerAt: at, url: KAHF_LINK, sound: null });
  });

  it("gives neither when both are off", () => {
    const alarms = plan(FAJR - MIN, settingsWith());
    expect(ofKind(alarms, "kahf")).toEqual([]);
    expect(ofKind(alarms, "reminder")).toEqual([]);
  });
});

describe("Ramadan alarms", () => {
  it("remind of the suhoor before imsak on Ramadan days only", () => {
    const settings = settingsWith({ suhoorMinutes: 30 }, { imsakMinutes: 15 });
    const inRamadan = ofKind(plan(FAJR - 60 * MIN, settings), "suhoor");
    expect(inRamadan).toHaveLength(7);
    expect(inRamadan[0]).toMatchObject({
      triggerAt: FAJR - 45 * MIN,
      event: "fajr",
      title: "السحور: بقي ٣٠ دقيقة على الإمساك",
      body: "مكة المكرمة · الإمساك ٥:٠٢ ص",
    });
    // 2024-04-06 is 27 Ramadan 1445, a month of 30 days: four Ramadan mornings are left that week
    expect(ofKind(plan(0, settings, { year: 2024, month: 4, day: 6 }), "suhoor")).toHaveLength(4);
    expect(ofKind(plan(0, settings, { year: 2024, month: 2, day: 1 }), "suhoor")).toEqual([]);
  });

  it.each([
    [
      "Ramadan",
      { year: 2024, month: 3, day: 8 },
      0,
      { year: 2024, month: 3, day: 10 },
      "غداً أول أيام رمضان",
      "مكة المكرمة · الإمساك ٥:٠٧ ص",
    ],
    [
      "Ramadan with the Hijri date a day on",
      { year: 2024, month: 3, day: 8 },
      1,
      { year: 2024, month: 3, day: 9 },
      "غداً أول أيام رمضان",
      null,
    ],
    [
      "Shawwal",
      { year: 2024, month: 4, day: 6 },
      0,
      { year: 2024, month: 4, day: 9 },
      "غداً عيد الفطر",
      "تقبّل الله منا ومنكم",
    ],
  ] as const)(
    "name the coming first day of %s once, after maghrib the evening before",
    (_name, today, hijriAdjustment, eve, title, body) => {
      const settings = settingsWith({}, { hijriAdjustment });
      const occasions = ofKind(plan(0, settings, today), "occasion");
      expect(occasions).toHaveLength(1);
      expect(occasions[0]).toMatchObject({
        id: alarmId(eve, ALARM_SLOTS.occasion),
        triggerAt: times(eve, settings).maghrib + 10 * MIN,
        title,
      });
      if (body) expect(occasions[0].body).toBe(body);
    },
  );
});

describe("a muted adhan", () => {
  it("only notifies, and every other adhan keeps its sound", () => {
    const muted = { id: alarmId(MONDAY, ALARM_SLOTS["asr:main"]), at: ASR };
    const alarms = plan(FAJR - MIN, settingsWith({ mutedAdhan: muted }));
    const asr = alarms.find((a) => a.id === muted.id);
    expect(asr).toMatchObject({ kind: "notification", sound: null, title: "حان الآن وقت صلاة العصر" });
    expect(ofKind(alarms, "adhan")).toHaveLength(34);
  });
});

describe("a Ramadan week in Makkah with iqama and Friday reminders on", () => {
  it("plans per kind: 35 adhans, 35 iqamas, 7 suhoor reminders, the Friday reminder, al-Kahf and the refresh", () => {
    const settings = settingsWith({
      iqama: { fajr: 25, dhuhr: 20, asr: 20, maghrib: 10, isha: 20 },
      iqamaAlert: "short",
      friday: { reminder: true, reminderMinutes: 45, kahf: true, kahfMinute: 540 },
      suhoorMinutes: 30,
    });
    const counts = countByKind(plan(FAJR - 60 * MIN, settings));
    console.info("Makkah, week from 2024-03-11 (1 Ramadan 1445), alarms per kind:", JSON.stringify(counts));
    expect(counts).toEqual({ adhan: 35, iqama: 35, suhoor: 7, reminder: 1, kahf: 1, refresh: 1 });
  });
});
