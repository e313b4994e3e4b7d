// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { defaultSettings, locationFromCity, settingsStore, type Settings } from "../state";
import { CITIES } from "../places";
import { computeDayTimes, formatClock } from "../timetable";
import { MainScreen } from "./MainScreen";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const MAKKAH = locationFromCity(CITIES.find((c) => c.id === "makkah")!);
const RAMADAN_1 = { year: 2024, month: 3, day: 11 };
const MAY_DAY = { year: 2024, month: 5, day: 13 };
const MIN = 60_000;
const nav = { open: vi.fn(), back: vi.fn() };
const context = { coordinates: MAKKAH, settings: defaultSettings().calc, countryCode: "SA", hijriAdjustment: 0 };
const clock = (t: number) => formatClock(t, { timeZone: MAKKAH.timeZone, numerals: "arab", clock: "12h" });
let root: ReturnType<typeof createRoot>;
let el: HTMLDivElement;

beforeAll(() => {
  vi.useFakeTimers();
  el = document.createElement("div");
  document.body.append(el);
  root = createRoot(el);
});
afterEach(() => act(() => root.render(null)));
afterAll(() => {
  act(() => root.unmount());
  vi.useRealTimers();
});

async function showAt(at: number, changes: Partial<Settings> = {}) {
  vi.setSystemTime(at);
  settingsStore.set({ ...defaultSettings(), location: MAKKAH, ...changes });
  await act(() => root.render(<MainScreen nav={nav} />));
}

const text = (selector: string) => el.querySelector(selector)?.textContent ?? null;

describe("main screen in Ramadan", () => {
  const times = computeDayTimes(RAMADAN_1, context);

  it("shows imsak before fajr and counts down to iftar during the fast", async () => {
    await showAt(times.dhuhr + 30 * MIN, { imsakMinutes: 15 });
    expect(text('[data-event="fajr"] .imsak-time')).toBe(`الإمساك ${clock(times.fajr - 15 * MIN)}`);
    expect(text(".iftar-countdown")).toMatch(/^الإفطار بعد[٠-٩]{2}:[٠-٩]{2}:[٠-٩]{2}$/);
  });

  it("has no iftar countdown once maghrib has come, and no imsak outside Ramadan", async () => {
    await showAt(times.maghrib + MIN);
    expect(el.querySelector(".iftar-countdown")).toBeNull();
    expect(el.querySelector(".imsak-time")).not.toBeNull();
    await showAt(computeDayTimes(MAY_DAY, context).dhuhr + MIN);
    expect(el.querySelector(".imsak-time")).toBeNull();
    expect(el.querySelector(".iftar-countdown")).toBeNull();
  });

  it.each([
    [false, "شعبان"],
    [true, "رمضان"],
  ])("with the Hijri day from maghrib %s, the evening before Ramadan reads %s", async (hijriFromMaghrib, month) => {
    const eve = computeDayTimes({ year: 2024, month: 3, day: 10 }, context);
    await showAt(eve.maghrib + MIN, { hijriFromMaghrib });
    expect(text(".hijri")).toContain(month);
    await showAt(eve.maghrib - MIN, { hijriFromMaghrib });
    expect(text(".hijri")).toContain("شعبان");
  });
});

describe("main screen with iqama times", () => {
  const times = computeDayTimes(MAY_DAY, context);
  const iqama = { fajr: 0, dhuhr: 0, asr: 15, maghrib: 0, isha: 0 };

  it("counts down to the iqama after the adhan, then to the next prayer", async () => {
    await showAt(times.asr + 7 * MIN, { alerts: { ...defaultSettings().alerts, iqama } });
    expect(el.querySelector(".next")?.getAttribute("data-iqama")).toBe("asr");
    expect(text(".next .countdown")).toBe("الإقامة بعد٨ د");
    expect(text(".next-time")).toBe(clock(times.asr + 15 * MIN));
    expect(text('[data-event="asr"] .iqama-time')).toBe(`الإقامة ${clock(times.asr + 15 * MIN)}`);
    expect(el.querySelector('[data-event="dhuhr"] .iqama-time')).toBeNull();
    await act(() => void vi.advanceTimersByTime(8 * MIN + 2000));
    expect(el.querySelector(".next")?.getAttribute("data-iqama")).toBeNull();
    expect(text(".next-name")).toBe("المغرب");
  });
});

describe("muting the next adhan from the main screen", () => {
  it("marks the next adhan, says so, and can be undone", async () => {
    const times = computeDayTimes(MAY_DAY, context);
    await showAt(times.dhuhr - 10 * MIN);
    const button = () => el.querySelector<HTMLButtonElement>(".mute-btn")!;
    expect(button().textContent).toBe("كتم الأذان القادم");
    expect(button().getAttribute("aria-pressed")).toBe("false");
    await act(() => button().click());
    expect(settingsStore.get().alerts.mutedAdhan?.at).toBe(times.dhuhr);
    expect(button().textContent).toBe("الأذان القادم مكتوم");
    expect(button().getAttribute("aria-pressed")).toBe("true");
    await act(() => button().click());
    expect(settingsStore.get().alerts.mutedAdhan).toBeNull();
    expect(button().textContent).toBe("كتم الأذان القادم");
  });
});
