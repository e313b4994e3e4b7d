import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CITIES } from "../places";
import { MemoryStore, defaultSettings, locationFromCity, type Settings } from "../state";
import { computeDayTimes, formatClock, formatCountdown } from "../timetable";
import type { TooltipStep } from "../bridge";
import { tooltipLine } from "./tray";
import {
  TOOLTIP_PLAN_MS,
  TOOLTIP_REFRESH_MS,
  createTrayTooltip,
  nextEventFor,
  tooltipLineAt,
  tooltipPlan,
} from "./trayTooltip";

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
    expect(text).toBe(tooltipLineAt(now, settings));
    expect(text).toBe(tooltipLine(nextEventFor(now, settings), now, settings));
    expect(upcoming[0]).toEqual({ at: now + 30_000, text: tooltipLineAt(now + 30_000, settings) });
    for (const [i, step] of upcoming.entries()) {
      if (i > 0) expect(step.at).toBeGreaterThan(upcoming[i - 1].at);
      expect(step.text).toBe(tooltipLineAt(step.at, settings));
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
    // 1 Ramadan 1445: the fast's countdown to maghrib follows until maghrib
    expect(sent.at(-1)!.text).toBe("نورافل — الظهر 12:31 (بعد 03:30) · الإفطار بعد 09:28");
    expect(
      sent
        .at(-1)!
        .upcoming.every((step) =>
          /^نورافل — \S+ \d\d?:\d\d \(بعد \d\d:\d\d\)( · الإفطار بعد \d\d:\d\d)?$/.test(step.text),
        ),
    ).toBe(true);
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
    expect(sent[1].text).toBe("نورافل — الظهر ١٢:٣١ م (بعد ٠٣:٠٠) · الإفطار بعد ٠٨:٥٨");
    expect(sent[1].upcoming.at(-1)!.at).toBeGreaterThan(sent[0].upcoming.at(-1)!.at);
  });

  it("finds no next event without a place", () => {
    expect(nextEventFor(Date.now(), { ...defaultSettings(), location: null })).toBeNull();
  });
});

describe("tray tooltip through the day's rhythm", () => {
  const MAY_DAY = { year: 2024, month: 5, day: 13 };
  const base = { ...defaultSettings(), location: MAKKAH };
  const day = (date = MAY_DAY) =>
    computeDayTimes(date, { coordinates: MAKKAH, settings: base.calc, countryCode: "SA", hijriAdjustment: 0 });
  const clock = (t: number) => formatClock(t, { timeZone: MAKKAH.timeZone, numerals: "arab", clock: "12h" });

  it("counts down to the iqama after the adhan, then to the next prayer", () => {
    const { asr, maghrib } = day();
    const settings = { ...base, alerts: { ...base.alerts, iqama: { ...base.alerts.iqama, asr: 15 } } };
    const { text, upcoming } = tooltipPlan(asr + 2 * MIN, settings, 20 * MIN);
    expect(text).toBe(`نورافل — إقامة العصر ${clock(asr + 15 * MIN)} (بعد ٠٠:١٣)`);
    const after = upcoming.find((step) => step.at === asr + 15 * MIN);
    expect(after?.text).toBe(
      `نورافل — المغرب ${clock(maghrib)} (بعد ${formatCountdown(maghrib - asr - 15 * MIN).slice(0, -3)})`,
    );
  });

  it("says the coming adhan is muted until its time", () => {
    const { dhuhr } = day();
    const settings = { ...base, alerts: { ...base.alerts, mutedAdhan: { id: 1, at: dhuhr } } };
    const { text, upcoming } = tooltipPlan(dhuhr - 5 * MIN, settings, 10 * MIN);
    expect(text).toBe(`نورافل — الظهر ${clock(dhuhr)} (بعد ٠٠:٠٥) · الأذان القادم مكتوم`);
    expect(upcoming.find((step) => step.at === dhuhr)?.text).not.toContain("مكتوم");
  });

  it("counts down to iftar during Ramadan's fast and stops at maghrib", () => {
    const { maghrib } = day({ year: 2024, month: 3, day: 11 });
    const { text, upcoming } = tooltipPlan(maghrib - 90 * MIN, base, 2 * 3_600_000);
    expect(text).toMatch(/ · الإفطار بعد ٠١:٣٠$/);
    const at = upcoming.findIndex((step) => step.at === maghrib);
    expect(upcoming[at - 1].text).toMatch(/ · الإفطار بعد ٠٠:٠[٠١]$/);
    expect(upcoming[at].text).toMatch(/^نورافل — العشاء /);
    expect(upcoming.slice(at).some((step) => step.text.includes("الإفطار"))).toBe(false);
  });
});
