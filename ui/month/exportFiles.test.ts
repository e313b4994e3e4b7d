import { describe, expect, it } from "vitest";
import { defaultCalcSettings } from "../engine";
import { escapeText, foldLine, writeCalendar, writeCsv } from "./exportFiles";
import { monthRows, placeContext } from "./monthTable";

const LONDON = { latitude: 51.5074, longitude: -0.1278, country: "GB" };
const march = monthRows({ kind: "civil", year: 2024, month: 3 }, placeContext(LONDON, defaultCalcSettings(), 0), {
  year: 2024,
  month: 3,
  day: 1,
})!;
const options = {
  placeName: "لندن",
  placeId: "gn-2643743",
  stamp: Date.parse("2024-02-20T10:00:00Z"),
  alarmMinutes: 10,
};
const octets = (s: string) => new TextEncoder().encode(s).length;

describe("iCalendar lines", () => {
  it.each([
    ["short", "SUMMARY:abc"],
    ["75 octets exactly", `SUMMARY:${"a".repeat(67)}`],
    ["76 octets", `SUMMARY:${"a".repeat(68)}`],
    ["Arabic, two octets a letter", `SUMMARY:${"مواقيت الصلاة ".repeat(12)}`],
    ["a four-octet character on the limit", `X:${"a".repeat(72)}😀😀`],
  ])("folds %s at 75 octets, never inside a character", (_name, line) => {
    const folded = foldLine(line);
    const parts = folded.split("\r\n");
    for (const [i, part] of parts.entries()) {
      expect(octets(part)).toBeLessThanOrEqual(75);
      if (i > 0) expect(part.startsWith(" ")).toBe(true);
      expect(part).not.toContain("\uFFFD");
    }
    expect(parts.map((p, i) => (i > 0 ? p.slice(1) : p)).join("")).toBe(line);
    expect(parts.length > 1).toBe(octets(line) > 75);
  });

  it("escapes text values", () => {
    expect(escapeText("a,b;c\\d\ne")).toBe("a\\,b\\;c\\\\d\\ne");
  });
});

describe("iCalendar file", () => {
  const ics = writeCalendar(march, options);
  const lines = ics.split("\r\n");

  it("has CRLF line ends only, one event per prayer at its UTC instant with a stable UID and a reminder", () => {
    expect(ics.endsWith("END:VCALENDAR\r\n")).toBe(true);
    expect(ics.replace(/\r\n/g, "")).not.toMatch(/[\r\n]/);
    expect(lines[0]).toBe("BEGIN:VCALENDAR");
    const starts = lines.filter((l) => l.startsWith("DTSTART:"));
    expect(starts).toHaveLength(31 * 5);
    const uids = lines.filter((l) => l.startsWith("UID:"));
    expect(new Set(uids).size).toBe(31 * 5);
    expect(uids[0]).toBe("UID:20240301-fajr-gn-2643743@noravel");
    // 31 March: fajr after the clocks went forward, written in UTC
    const i = lines.indexOf("UID:20240331-fajr-gn-2643743@noravel");
    expect(lines[i + 2]).toBe(`DTSTART:${new Date(march[30].times.fajr).toISOString().replace(/[-:]|\.\d+/g, "")}`);
    expect(lines.filter((l) => l === "TRIGGER:-PT10M")).toHaveLength(31 * 5);
    // the same rows give the same file (apart from nothing): a re-import updates the events
    expect(writeCalendar(march, options)).toBe(ics);
    expect(writeCalendar(march, { ...options, alarmMinutes: null })).not.toContain("VALARM");
  });

  it("names Friday's dhuhr الجمعة", () => {
    const friday = lines.indexOf("UID:20240301-dhuhr-gn-2643743@noravel");
    expect(lines[friday + 3]).toBe("SUMMARY:الجمعة — لندن");
  });
});

describe("CSV file", () => {
  it("starts with a byte-order mark and a header, then one row per day with the place's clock times", () => {
    const csv = writeCsv(march, "Europe/London");
    expect(csv.startsWith("\uFEFFالتاريخ,اليوم,التاريخ الهجري,الفجر,الشروق,الظهر,العصر,المغرب,العشاء\r\n")).toBe(true);
    const rows = csv.slice(1).trimEnd().split("\r\n");
    expect(rows).toHaveLength(32);
    const [date, weekday, hijri, ...times] = rows[11].split(",");
    expect([date, weekday, hijri]).toEqual(["2024-03-11", "الاثنين", "1445-09-01"]);
    expect(times).toHaveLength(6);
    for (const t of times) expect(t).toMatch(/^\d\d:\d\d$/);
  });
});
