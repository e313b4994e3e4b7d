// The timetable as files: iCalendar (RFC 5545) with one event per prayer at its UTC instant,
// and CSV (RFC 4180, UTF-8 with a byte-order mark) with one row per day.

import { FIVE_PRAYERS, type FivePrayer } from "../state";
import type { MonthRow } from "./monthTable";
import { PRAYER_KEYS } from "../engine";
import { PRAYER_NAMES, WEEKDAY_NAMES, formatClock } from "../timetable";

const CRLF = "\r\n";
const encoder = new TextEncoder();

/** Escapes a TEXT value: backslash, semicolon, comma and line breaks. */
export function escapeText(text: string): string {
  return text.replace(/[\\;,]/g, (c) => `\\${c}`).replace(/\r?\n/g, "\\n");
}

/**
 * Folds a content line into lines of at most 75 octets, each continuation starting with one
 * space; never inside a UTF-8 character.
 */
export function foldLine(line: string): string {
  // most lines are short ASCII: one octet a character
  if (line.length <= 75 && (/^[\x20-\x7e]*$/.test(line) || encoder.encode(line).length <= 75)) return line;
  const out: string[] = [];
  let current = "";
  let octets = 0;
  for (const ch of line) {
    const cp = ch.codePointAt(0)!;
    const size = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    const limit = out.length === 0 ? 75 : 74; // a continuation's leading space is an octet
    if (octets + size > limit) {
      out.push(current);
      current = "";
      octets = 0;
    }
    current += ch;
    octets += size;
  }
  out.push(current);
  return out.join(`${CRLF} `);
}

const pad = (n: number, width = 2) => String(n).padStart(width, "0");

/** An instant as a UTC DATE-TIME: 20240311T021700Z. */
export function icsUtc(instant: number): string {
  const d = new Date(instant);
  return `${d.getUTCFullYear()}${pad(d.getUTCMonth() + 1)}${pad(d.getUTCDate())}T${pad(d.getUTCHours())}${pad(d.getUTCMinutes())}${pad(d.getUTCSeconds())}Z`;
}

export interface CalendarOptions {
  /** Names the place in the calendar and in each event. */
  placeName: string;
  /** Part of every UID: the same place and day give the same UID on every export. */
  placeId: string;
  /** When the file is written (DTSTAMP). */
  stamp: number;
  /** Minutes before the prayer for a reminder; null for none. */
  alarmMinutes: number | null;
}

/** The UID of a day's prayer at a place: stable, so a new import updates the event. */
export function eventUid(row: MonthRow, prayer: FivePrayer, placeId: string): string {
  const day = `${pad(row.date.year, 4)}${pad(row.date.month)}${pad(row.date.day)}`;
  return `${day}-${prayer}-${placeId.replace(/[^A-Za-z0-9._-]/g, "_")}@noravel`;
}

/** An iCalendar file of the five prayers of each day; a time that does not exist is left out. */
export function writeCalendar(rows: readonly MonthRow[], options: CalendarOptions): string {
  const lines = [
    "BEGIN:VCALENDAR",
    "VERSION:2.0",
    "PRODID:-//Noravel//Prayer times//AR",
    "CALSCALE:GREGORIAN",
    "METHOD:PUBLISH",
    `X-WR-CALNAME:${escapeText(`مواقيت الصلاة — ${options.placeName}`)}`,
  ];
  const stamp = icsUtc(options.stamp);
  for (const row of rows) {
    for (const prayer of FIVE_PRAYERS) {
      const time = row.times[prayer];
      if (!Number.isFinite(time)) continue;
      const name = prayer === "dhuhr" && row.friday ? "الجمعة" : PRAYER_NAMES[prayer];
      lines.push(
        "BEGIN:VEVENT",
        `UID:${eventUid(row, prayer, options.placeId)}`,
        `DTSTAMP:${stamp}`,
        `DTSTART:${icsUtc(time)}`,
        `SUMMARY:${escapeText(`${name} — ${options.placeName}`)}`,
        "TRANSP:TRANSPARENT",
      );
      if (options.alarmMinutes !== null) {
        lines.push(
          "BEGIN:VALARM",
          "ACTION:DISPLAY",
          `DESCRIPTION:${escapeText(name)}`,
          `TRIGGER:-PT${options.alarmMinutes}M`,
          "END:VALARM",
        );
      }
      lines.push("END:VEVENT");
    }
  }
  lines.push("END:VCALENDAR");
  return lines.map(foldLine).join(CRLF) + CRLF;
}

/** Quotes a CSV field when it holds a comma, a quote or a line break. */
function csvField(value: string): string {
  return /[",\r\n]/.test(value) ? `"${value.replace(/"/g, '""')}"` : value;
}

/**
 * A CSV file, one row per day: date, weekday, Hijri date and the six times as 24-hour clock
 * times in the place's zone, with Western digits for spreadsheets.
 */
export function writeCsv(rows: readonly MonthRow[], timeZone: string): string {
  const header = ["التاريخ", "اليوم", "التاريخ الهجري", ...PRAYER_KEYS.map((k) => PRAYER_NAMES[k])];
  const lines = [header];
  for (const row of rows) {
    const { date, hijri } = row;
    lines.push([
      `${pad(date.year, 4)}-${pad(date.month)}-${pad(date.day)}`,
      WEEKDAY_NAMES[row.weekday],
      hijri ? `${hijri.year}-${pad(hijri.month)}-${pad(hijri.day)}` : "",
      ...PRAYER_KEYS.map((k) =>
        Number.isFinite(row.times[k]) ? formatClock(row.times[k], { timeZone, clock: "24h", numerals: "latn" }) : "",
      ),
    ]);
  }
  return `\uFEFF${lines.map((fields) => fields.map(csvField).join(",")).join(CRLF)}${CRLF}`;
}
