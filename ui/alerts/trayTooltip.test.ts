import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CITIES } from "../places";
import { MemoryStore, defaultSettings, locationFromCity, type Settings } from "../state";
import { computeDayTimes } from "../timetable";
import { createTrayTooltip, nextEventFor } from "./trayTooltip";

const MAKKAH = locationFromCity(CITIES[0]);
const MIN = 60_000;

function setup(settings: Partial<Settings> = {}) {
  const store = new MemoryStore<Settings>({ ...defaultSettings(), location: MAKKAH, ...settings });
  const sent: string[] = [];
  const tooltip = createTrayTooltip({ store, send: (text) => (sent.push(text), Promise.resolve(null)) });
  return { store, sent, tooltip };
}

beforeEach(() => {
  vi.useFakeTimers();
  // Monday 2024-03-11, 09:00:30 in Makkah: dhuhr comes next
  vi.setSystemTime(Date.parse("2024-03-11T09:00:30+03:00"));
});
afterEach(() => vi.useRealTimers());

describe("tray tooltip", () => {
  it("follows the clock with no screen drawn: ten minutes give ten fresh lines", async () => {
    const { sent, tooltip } = setup();
    tooltip.start();
    tooltip.start();
    expect(sent).toEqual(["نورافل — الظهر ١٢:٣١ م (بعد ٠٣:٣٠)"]);
    await vi.advanceTimersByTimeAsync(10 * MIN);
    expect(sent).toHaveLength(11);
    // the last one at 09:10:00, on the minute
    expect(sent.at(-1)).toBe("نورافل — الظهر ١٢:٣١ م (بعد ٠٣:٢١)");
    // one per minute boundary, each a minute further on
    expect(new Set(sent.slice(1)).size).toBe(10);
  });

  it("changes at once when the settings change", () => {
    const { store, sent, tooltip } = setup();
    tooltip.start();
    store.set({ numerals: "latn", clock: "24h" });
    expect(sent.at(-1)).toBe("نورافل — الظهر 12:31 (بعد 03:30)");
    store.set({ location: null });
    expect(sent.at(-1)).toBe("نورافل — اختر مدينتك");
  });

  it("moves on to the following event when the next one is reached, not a minute later", async () => {
    const s = defaultSettings();
    const { dhuhr } = computeDayTimes(
      { year: 2024, month: 3, day: 11 },
      { coordinates: MAKKAH, settings: s.calc, countryCode: "SA", hijriAdjustment: 0 },
    );
    vi.setSystemTime(dhuhr - 2_000);
    const { sent, tooltip } = setup();
    tooltip.start();
    expect(sent.at(-1)).toMatch(/^نورافل — الظهر/);
    await vi.advanceTimersByTimeAsync(2_000);
    expect(sent.at(-1)).toMatch(/^نورافل — العصر /);
  });

  it("finds no next event without a place", () => {
    expect(nextEventFor(Date.now(), { ...defaultSettings(), location: null })).toBeNull();
  });
});
