import { describe, expect, it } from "vitest";
import { tooltipLine } from "./tray";

const makkah = { timeZone: "Asia/Riyadh" };
// Friday 2024-03-15, 09:00 in Makkah; dhuhr at 12:30:20 local
const now = Date.UTC(2024, 2, 15, 6, 0, 0);
const dhuhr = Date.UTC(2024, 2, 15, 9, 30, 20);

describe("tooltipLine", () => {
  it.each([
    ["no city", null, { location: null, numerals: "arab", clock: "12h" }, "نورافل — اختر مدينتك"],
    ["city but no event", null, { location: makkah, numerals: "arab", clock: "12h" }, "نورافل"],
    [
      "Friday dhuhr keeps its plain name, Arabic digits",
      { event: "dhuhr", time: dhuhr },
      { location: makkah, numerals: "arab", clock: "12h" },
      "نورافل — الظهر ١٢:٣٠ م (بعد ٠٣:٣٠)",
    ],
    [
      "Western digits, 24-hour clock",
      { event: "dhuhr", time: dhuhr },
      { location: makkah, numerals: "latn", clock: "24h" },
      "نورافل — الظهر 12:30 (بعد 03:30)",
    ],
  ] as const)("%s", (_name, next, settings, text) => {
    expect(tooltipLine(next, now, settings)).toBe(text);
  });

  it("never counts below zero once the event has passed", () => {
    expect(
      tooltipLine({ event: "asr", time: now - 5000 }, now, { location: makkah, numerals: "latn", clock: "24h" }),
    ).toBe("نورافل — العصر 08:59 (بعد 00:00)");
  });
});
