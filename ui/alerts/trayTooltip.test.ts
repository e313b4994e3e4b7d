import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CITIES } from "../places";
import { MemoryStore, defaultSettings, locationFromCity, type Settings } from "../state";
import { computeDayTimes } from "../timetable";
import type { TooltipStep } from "../bridge";
import { tooltipLine } from "./tray";
import { TOOLTIP_PLAN_MS, TOOLTIP_REFRESH_MS, createTrayTooltip, nextEventFor, tooltipPlan } from "./trayTooltip";

const MAKKAH = locationFromCity(CITIES[0]);
const MIN = 60_000;

function setup(settings: Partial<Settings> = {}) {
  const store = new MemoryStore<Settings>({ ...defaultSettings(), location: MAKKAH, ...settings });
  const sent: { text: string; upcoming: TooltipStep[] }[] = [];
  const tooltip = createTrayTooltip({
    store,
    send: (text, upcoming) => (sent.push({ text, upcoming }), Promise.resolve(null)),
  });
  return { store, sent, tooltip };
}

beforeEach(() => {
  vi.useFakeTimers();
  // Monday 2024-03-11, 09:00:30 in Makkah: dhuhr comes next
  vi.setSystemTime(Date.parse("2024-03-11T09:00:30+03:00"));
});
afterEach(() => vi.useRealTimers());

describe("tray tooltip", () => {
  it("hands the host the next twelve hours' lines at once, each the line the clock would show then", () => {
    // 21:00:30 the evening before: the plan crosses midnight, fajr and sunrise
    vi.setSystemTime(Date.parse("2024-03-10T21:00:30+03:00"));
    const { sent, tooltip } = setup();
    tooltip.start();
    tooltip.start();
    expect(sent).toHaveLength(1);
    const [{ text, upcoming }] = sent;
    const now = Date.now();
    const settings = { ...defaultSettings(), location: MAKKAH };
    expect(text).toBe(tooltipLine(nextEventFor(now, settings), now, settings));
    expect(upcoming[0]).toEqual({
      at: now + 30_000,
      text: tooltipLine(nextEventFor(now + 30_000, settings), now + 30_000, settings),
    });
    for (const [i, step] of upcoming.entries()) {
      if (i > 0) expect(step.at).toBeGreaterThan(upcoming[i - 1].at);
      expect(step.text).toBe(tooltipLine(nextEventFor(step.at, settings), step.at, settings));
    }
    // every minute boundary up to the horizon, plus the instants of the events
    const boundaries = upcoming.filter((step) => step.at % MIN === 0);
    expect(boundaries).toHaveLength(TOOLTIP_PLAN_MS / MIN);
    expect(upcoming.at(-1)!.at).toBeLessThanOrEqual(now + TOOLTIP_PLAN_MS);
    expect(upcoming.some((step) => step.text.startsWith("نورافل — الفجر"))).toBe(true);
    expect(upcoming.some((step) => step.text.startsWith("نورافل — الظهر"))).toBe(true);
  });

  it("moves on to the following event at the next one's instant, not a minute later", () => {
    const s = defaultSettings();
    const { dhuhr } = computeDayTimes(
      { year: 2024, month: 3, day: 11 },
      { coordinates: MAKKAH, settings: s.calc, countryCode: "SA", hijriAdjustment: 0 },
    );
    const { text, upcoming } = tooltipPlan(dhuhr - 2_000, { ...s, location: MAKKAH }, 5 * MIN);
    const at = upcoming.findIndex((step) => step.at === dhuhr);
    expect(at).toBeGreaterThanOrEqual(0);
    // the line just before dhuhr's instant: the step before it, or the plan's own line
    expect(at > 0 ? upcoming[at - 1].text : text).toMatch(/^نورافل — الظهر/);
    expect(upcoming[at].text).toMatch(/^نورافل — العصر /);
  });

  it("sends afresh when what the lines depend on changes, and only then", () => {
    const { store, sent, tooltip } = setup();
    tooltip.start();
    store.set({ numerals: "latn", clock: "24h" });
    expect(sent.at(-1)!.text).toBe("نورافل — الظهر 12:31 (بعد 03:30)");
    expect(sent.at(-1)!.upcoming.every((step) => /^نورافل — \S+ \d\d?:\d\d \(بعد \d\d:\d\d\)$/.test(step.text))).toBe(
      true,
    );
    const count = sent.length;
    store.set({ volume: 0.3, showPhotos: false });
    expect(sent).toHaveLength(count);
    store.set({ location: null });
    expect(sent.at(-1)).toEqual({ text: "نورافل — اختر مدينتك", upcoming: [] });
  });

  it("moves the plan forward every half hour", async () => {
    const { sent, tooltip } = setup();
    tooltip.start();
    await vi.advanceTimersByTimeAsync(TOOLTIP_REFRESH_MS);
    expect(sent).toHaveLength(2);
    expect(sent[1].text).toBe("نورافل — الظهر ١٢:٣١ م (بعد ٠٣:٠٠)");
    expect(sent[1].upcoming.at(-1)!.at).toBeGreaterThan(sent[0].upcoming.at(-1)!.at);
  });

  it("finds no next event without a place", () => {
    expect(nextEventFor(Date.now(), { ...defaultSettings(), location: null })).toBeNull();
  });
});
