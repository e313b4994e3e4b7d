// Writes a year of alarm lists built by the page's own planner, for the simulated year of
// the host's scheduler. Run from ui/: npx vite-node ../tests/sim/year-alarms.ts <out.json>
//
// The list the page sends at an instant t of civil day D is buildAlarms(t, D, 7 days). For
// each place the file holds every alarm any such list has (by id), and per day D its first
// instant and the refresh alarm's id; the host test rebuilds the list at t as: the alarms of
// days D..D+6 (by id) later than t, plus D's refresh alarm. Before writing, this script
// checks that rebuilding against buildAlarms itself at several instants of every day.
import { writeFileSync } from "node:fs";
import { buildAlarms, scheduleOptions, type Alarm } from "../../ui/alerts";
import { addCivilDays, daysFromCivil, type CivilDate } from "../../ui/dates";
import { CITIES } from "../../ui/places";
import {
  defaultSettings,
  locationFromCity,
  type Location,
  type Settings,
} from "../../ui/state";
import { loadMoreTimeZones, zoneOffsetMs } from "../../ui/timetable";

const PLAN_DAYS = 7; // the page's SYNC_DAYS
const DAYS = 365 + PLAN_DAYS; // a year, and the lists of its last week
const FIRST: CivilDate = { year: 2027, month: 1, day: 1 };
const REFRESH_SLOT = 11;
const ID_DAY_CYCLE = 100_000;
// An id is bank × 1,600,000 + cycled day × 16 + slot within the bank (the alarm builder's alarmId).
const dayOfId = (id: number) => Math.floor(id / 16) % ID_DAY_CYCLE;
const slotOfId = (id: number) =>
  Math.floor(id / (16 * ID_DAY_CYCLE)) * 16 + (id % 16);

function city(id: string): Location {
  const found = CITIES.find((c) => c.id === id);
  if (!found) throw new Error(`no city ${id}`);
  return locationFromCity(found);
}

const places: { name: string; location: Location; settings: Settings }[] = [
  { name: "makkah", location: city("makkah"), settings: defaultSettings() },
  // Reminders, sunrise, both adhkar reminders, iqamas that sound, the Friday and al-Kahf
  // reminders, suhoor and the new-month notices too: every kind of alarm in one place.
  {
    name: "cairo",
    location: city("cairo"),
    settings: (() => {
      const s = defaultSettings();
      for (const p of Object.values(s.alerts.prayers)) p.reminderMinutes = 10;
      s.alerts.prayers.maghrib.mode = "short";
      s.alerts.prayers.isha.mode = "notification";
      return {
        ...s,
        alerts: {
          ...s.alerts,
          sunrise: true,
          azkarMorning: true,
          azkarEvening: true,
          iqama: { fajr: 20, dhuhr: 15, asr: 15, maghrib: 5, isha: 15 },
          iqamaAlert: "short" as const,
          friday: {
            reminder: true,
            reminderMinutes: 45,
            kahf: true,
            kahfMinute: 9 * 60,
          },
          suhoorMinutes: 30,
        },
      };
    })(),
  },
  // Iqamas that only notify.
  {
    name: "london",
    location: city("london"),
    settings: (() => {
      const s = defaultSettings();
      return {
        ...s,
        alerts: {
          ...s.alerts,
          iqama: { fajr: 30, dhuhr: 10, asr: 10, maghrib: 10, isha: 10 },
        },
      };
    })(),
  },
  {
    // A Tromsø-like latitude: white nights and polar nights under the page's high-latitude rule.
    name: "tromso",
    location: {
      cityId: "tromso-like",
      name: "ترومسو",
      latitude: 69.65,
      longitude: 18.96,
      country: "NO",
      timeZone: "Europe/Oslo",
    },
    settings: defaultSettings(),
  },
];

/** The first instant of a civil day in a zone. */
function dayStart(date: CivilDate, timeZone: string): number {
  const utcMidnight = daysFromCivil(date) * 86_400_000;
  let t = utcMidnight - zoneOffsetMs(utcMidnight, timeZone);
  t = utcMidnight - zoneOffsetMs(t, timeZone);
  return t;
}

// The sound matters to the host only for the kinds that may sound.
type Wire = [id: number, triggerAt: number, kind: string, sound: string | null];
const wire = (a: Alarm): Wire => [a.id, a.triggerAt, a.kind, a.sound ?? null];

await loadMoreTimeZones();
const out: unknown[] = [];
for (const { name, location, settings } of places) {
  const options = scheduleOptions(settings, location, PLAN_DAYS);
  const byId = new Map<number, Wire>();
  const days: [number, number, number][] = [];
  const lists: { start: number; list: Alarm[]; date: CivilDate }[] = [];
  for (let i = 0; i < DAYS; i++) {
    const date = addCivilDays(FIRST, i);
    const start = dayStart(date, location.timeZone);
    const list = buildAlarms(start, date, options);
    for (const a of list) {
      const seen = byId.get(a.id);
      if (seen && JSON.stringify(seen) !== JSON.stringify(wire(a)))
        throw new Error(`${name}: id ${a.id} changed`);
      byId.set(a.id, wire(a));
    }
    const refresh = list.find((a) => a.kind === "refresh");
    if (!refresh) throw new Error(`${name}: no refresh alarm on day ${i}`);
    days.push([start, daysFromCivil(date), refresh.id]);
    lists.push({ start, list, date });
  }
  // The rebuilding the host test does, checked against the page at four instants a day.
  const all = [...byId.values()];
  for (const [i, { start, date }] of lists.entries()) {
    const [, dayNumber, refreshId] = days[i];
    for (const t of [
      start,
      start + 5 * 3_600_000 + 7,
      start + 12 * 3_600_000 + 1,
      start + 23 * 3_600_000,
    ]) {
      const expected = buildAlarms(t, date, options).map(wire);
      const rebuilt = all.filter(([id, at]) => {
        const day = dayOfId(id);
        const inPlan =
          (day - (dayNumber % ID_DAY_CYCLE) + ID_DAY_CYCLE) % ID_DAY_CYCLE <
            PLAN_DAYS && slotOfId(id) !== REFRESH_SLOT;
        return (inPlan && at > t) || id === refreshId;
      });
      const key = (w: Wire[]) =>
        JSON.stringify([...w].sort((a, b) => a[1] - b[1] || a[0] - b[0]));
      if (key(rebuilt) !== key(expected))
        throw new Error(`${name}: the list at ${t} does not rebuild`);
    }
  }
  out.push({
    name,
    days,
    alarms: all.sort((a, b) => a[1] - b[1] || a[0] - b[0]),
  });
}
writeFileSync(process.argv[2], JSON.stringify({ places: out }));
