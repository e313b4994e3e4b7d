// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { settingsStore } from "../state";
import { loadMoreTimeZones } from "../timetable";
import { MainScreen, POLAR_NOTES } from "./MainScreen";
import { skyThemeBySun } from "./sky";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const TROMSO = {
  cityId: "gn:3133895",
  name: "ترومسا",
  latitude: 69.6489,
  longitude: 18.9551,
  country: "NO",
  timeZone: "Europe/Oslo",
};
let root: ReturnType<typeof createRoot>;
const rows = () => [...document.querySelectorAll(".time-row .time")].map((el) => el.textContent);
const note = () => document.querySelector(".polar-note")?.textContent ?? null;
const theme = () => document.querySelector(".main-screen")!.getAttribute("data-theme");

async function showAt(isoTime: string, polarCircleResolution?: "AqrabYaum" | "AqrabBalad" | "Unresolved") {
  vi.setSystemTime(Date.parse(isoTime));
  await act(() =>
    settingsStore.set((s) => ({
      location: TROMSO,
      showPhotos: false,
      calc: { ...s.calc, polarCircleResolution: polarCircleResolution ?? s.calc.polarCircleResolution },
    })),
  );
  await act(() =>
    root.render(<MainScreen key={isoTime + polarCircleResolution} nav={{ open: vi.fn(), back: vi.fn() }} />),
  );
}

beforeAll(async () => {
  await loadMoreTimeZones();
  vi.useFakeTimers();
  const el = document.createElement("div");
  document.body.append(el);
  root = createRoot(el);
});
afterAll(() => {
  act(() => root.unmount());
  vi.useRealTimers();
});

describe("the main screen where the sun does not rise or set", () => {
  it.each([
    ["AqrabYaum", "أقرب يوم"],
    ["AqrabBalad", "أقرب خط عرض"],
  ] as const)("shows all six times and says the %s rule gave them", async (rule, words) => {
    await showAt("2026-12-15T11:00:00+01:00", rule);
    expect(rows()).toHaveLength(6);
    expect(rows()).not.toContain("—");
    expect(note()).toBe(POLAR_NOTES[rule]);
    expect(note()).toContain(words);
  });

  it("with no rule, says why sunrise and maghrib are missing", async () => {
    await showAt("2026-12-15T11:00:00+01:00", "Unresolved");
    expect(rows().filter((t) => t === "—")).toHaveLength(2);
    expect(note()).toBe(POLAR_NOTES.Unresolved);
  });

  it.each([
    // the sun stays below the horizon all day: twilight around noon, night otherwise
    ["2026-12-15T11:00:00+01:00", "fajr"],
    ["2026-12-15T12:30:00+01:00", "maghrib"],
    ["2026-12-15T20:00:00+01:00", "isha"],
    // the midnight sun: a day sky at night, sinking before its lowest point and climbing after
    ["2026-06-21T00:00:00+02:00", "asr"],
    ["2026-06-21T02:30:00+02:00", "dhuhr"],
  ])("at %s the sky follows the real sun (%s)", async (time, expected) => {
    await showAt(time, "AqrabYaum");
    expect(theme()).toBe(expected);
  });

  it("has no note on a day on which the sun rises and sets", async () => {
    await showAt("2026-03-20T12:00:00+01:00", "AqrabYaum");
    expect(note()).toBeNull();
  });
});

describe("sky by the sun's altitude", () => {
  it.each([
    [-30, true, "dhuhr", "isha"],
    [-18, false, "asr", "isha"],
    [-10, true, "isha", "fajr"],
    [-1, false, "dhuhr", "maghrib"],
    [5, true, "isha", "dhuhr"],
    [5, false, "fajr", "asr"],
    [5, false, "dhuhr", "dhuhr"],
    [20, true, "asr", "asr"],
  ] as const)("altitude %d°, rising %s, prayer theme %s → %s", (altitude, rising, byPrayer, expected) => {
    expect(skyThemeBySun(altitude, rising, byPrayer)).toBe(expected);
  });
});
