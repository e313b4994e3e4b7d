// Writing a year's iCalendar file for one place (London): the twelve months' rows (day
// timetables) and the writer apart, over several runs.
//
//   cd ui && npx vite-node ../bench/ics.bench.ts
import { performance } from "node:perf_hooks";
import { defaultCalcSettings } from "../ui/engine";
import { monthRows, placeContext, type MonthRow } from "../ui/month";
import { writeCalendar, writeCsv } from "../ui/month/exportFiles";

const LONDON = { latitude: 51.5074, longitude: -0.1278, country: "GB" };
const context = placeContext(LONDON, defaultCalcSettings(), 0);
const today = { year: 2025, month: 1, day: 1 };

const median = (xs: number[]) =>
  [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)].toFixed(1);
const rowsMs: number[] = [];
const icsMs: number[] = [];
const csvMs: number[] = [];
let size = 0;
for (let run = 0; run < 11; run++) {
  let t = performance.now();
  const rows: MonthRow[] = [];
  for (let month = 1; month <= 12; month++)
    rows.push(
      ...monthRows({ kind: "civil", year: 2025, month }, context, today)!,
    );
  rowsMs.push(performance.now() - t);
  t = performance.now();
  const ics = writeCalendar(rows, {
    placeName: "لندن",
    placeId: "london",
    stamp: Date.now(),
    alarmMinutes: 10,
  });
  icsMs.push(performance.now() - t);
  t = performance.now();
  writeCsv(rows, "Europe/London");
  csvMs.push(performance.now() - t);
  size = ics.length;
}
console.log(`year's rows (365 day timetables): median ${median(rowsMs)} ms`);
console.log(
  `year's .ics (1825 events with reminders, ${size} characters): median ${median(icsMs)} ms`,
);
console.log(`year's .csv: median ${median(csvMs)} ms`);
