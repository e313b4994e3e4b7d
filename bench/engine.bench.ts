// Prayer-time engine benchmark: day timetables per second through computeDayTimes for
// every catalogue place over a year with the default settings, and the cost of one
// formatClock and one zonedCivilDate call once the zone is cached.
//
//   cd ui && npx vite-node ../bench/engine.bench.ts
import os from "node:os";
import { performance } from "node:perf_hooks";
import { defaultCalcSettings } from "../ui/engine";
import { addCivilDays, computeDayTimes, formatClock, zonedCivilDate, type DayContext } from "../ui/timetable";

interface Place {
  latitude: number;
  longitude: number;
  country: string;
  timeZone: string;
}

/** The city catalogue when it is there, else a fixed list of 163 places of our own. */
async function loadPlaces(): Promise<{ places: Place[]; source: string }> {
  try {
    const { CITIES } = (await import("../ui/places")) as { CITIES: readonly Place[] };
    if (CITIES.length > 0) return { places: [...CITIES], source: "ui/places catalogue" };
  } catch {
    // fall through
  }
  const seeds: Place[] = [
    { latitude: 21.4225, longitude: 39.8262, country: "SA", timeZone: "Asia/Riyadh" },
    { latitude: 30.0444, longitude: 31.2357, country: "EG", timeZone: "Africa/Cairo" },
    { latitude: 25.2048, longitude: 55.2708, country: "AE", timeZone: "Asia/Dubai" },
    { latitude: 31.9454, longitude: 35.9284, country: "JO", timeZone: "Asia/Amman" },
    { latitude: 33.5138, longitude: 36.2765, country: "SY", timeZone: "Asia/Damascus" },
    { latitude: 33.5731, longitude: -7.5898, country: "MA", timeZone: "Africa/Casablanca" },
    { latitude: 41.0082, longitude: 28.9784, country: "TR", timeZone: "Europe/Istanbul" },
    { latitude: 24.8607, longitude: 67.0011, country: "PK", timeZone: "Asia/Karachi" },
    { latitude: -6.2088, longitude: 106.8456, country: "ID", timeZone: "Asia/Jakarta" },
    { latitude: 51.5074, longitude: -0.1278, country: "GB", timeZone: "Europe/London" },
    { latitude: 40.7128, longitude: -74.006, country: "US", timeZone: "America/New_York" },
    { latitude: -33.8688, longitude: 151.2093, country: "AU", timeZone: "Australia/Sydney" },
  ];
  const places = Array.from({ length: 163 }, (_, i) => {
    const seed = seeds[i % seeds.length];
    return { ...seed, latitude: seed.latitude + (i % 7) * 0.3, longitude: seed.longitude + (i % 5) * 0.3 };
  });
  return { places, source: "fixed list" };
}

/** Rates per second of wall-clock time and per second of this process's CPU time. */
function timetablesPerSecond(
  contexts: DayContext[],
  days: { year: number; month: number; day: number }[],
): { wall: number; cpu: number } {
  let sink = 0;
  const cpuStart = process.cpuUsage();
  const start = performance.now();
  for (const context of contexts) {
    for (const day of days) sink += computeDayTimes(day, context).isha;
  }
  const seconds = (performance.now() - start) / 1000;
  const cpu = process.cpuUsage(cpuStart);
  const cpuSeconds = (cpu.user + cpu.system) / 1e6;
  if (sink === 42) console.log(""); // keep the results alive
  const count = contexts.length * days.length;
  return { wall: count / seconds, cpu: count / cpuSeconds };
}

function nanosecondsPerCall(calls: number, body: (i: number) => unknown): number {
  let sink = 0;
  const start = performance.now();
  for (let i = 0; i < calls; i++) if (body(i)) sink++;
  const ns = ((performance.now() - start) * 1e6) / calls;
  if (sink === -1) console.log("");
  return ns;
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function main() {
  const { places, source } = await loadPlaces();
  const settings = defaultCalcSettings();
  const contexts: DayContext[] = places.map((p) => ({
    coordinates: { latitude: p.latitude, longitude: p.longitude },
    settings,
    countryCode: p.country,
    hijriAdjustment: 0,
  }));
  const days = Array.from({ length: 365 }, (_, i) => addCivilDays({ year: 2025, month: 1, day: 1 }, i));

  console.log(`node ${process.version}; ${places.length} places (${source}) × ${days.length} days, default settings`);
  timetablesPerSecond(contexts, days); // warm-up
  const runs = Array.from({ length: 5 }, () => timetablesPerSecond(contexts, days));
  const fmt = (n: number) => Math.round(n).toLocaleString("en");
  const wall = runs.map((r) => r.wall);
  const cpu = runs.map((r) => r.cpu);
  console.log(
    `computeDayTimes: median ${fmt(median(wall))} day timetables/s of wall time ` +
      `(best ${fmt(Math.max(...wall))}, worst ${fmt(Math.min(...wall))}; 5 runs of ${contexts.length * days.length})`,
  );
  console.log(`                 median ${fmt(median(cpu))} day timetables/s of process CPU time (best ${fmt(Math.max(...cpu))})`);
  console.log(`                 load average while measuring: ${os.loadavg().map((l) => l.toFixed(1)).join(" ")} on ${os.cpus().length} CPUs`);

  const zones = [...new Set(places.map((p) => p.timeZone))];
  const base = Date.UTC(2025, 0, 1);
  const instants = Array.from({ length: 4096 }, (_, i) => base + i * 7_777_777);
  for (const zone of zones) zonedCivilDate(base, zone); // resolve every zone once
  const calls = 2_000_000;
  const zoneOf = (i: number) => zones[i % zones.length];
  nanosecondsPerCall(calls, (i) => formatClock(instants[i & 4095], { timeZone: zoneOf(i) }));
  const clockNs = median(
    Array.from({ length: 3 }, () =>
      nanosecondsPerCall(calls, (i) => formatClock(instants[i & 4095], { timeZone: zoneOf(i) })),
    ),
  );
  nanosecondsPerCall(calls, (i) => zonedCivilDate(instants[i & 4095], zoneOf(i)));
  const dateNs = median(
    Array.from({ length: 3 }, () => nanosecondsPerCall(calls, (i) => zonedCivilDate(instants[i & 4095], zoneOf(i)))),
  );
  console.log(`formatClock (12h, Arabic digits, zone cached): ${clockNs.toFixed(0)} ns per call`);
  console.log(`zonedCivilDate (zone cached): ${dateNs.toFixed(0)} ns per call`);
}

await main();
