// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { AZKAR_KEY } from "../state/stores";
import { azkarStore, locationFromCity, settingsStore } from "../state";
import { CITIES } from "../places";
import { buildTimeline } from "../timetable";
import { AdhkarTab } from "./AdhkarTab";
import { adhkarViewStore } from "./view";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const MAKKAH = locationFromCity(CITIES.find((c) => c.id === "makkah")!);
const DAY = { year: 2024, month: 3, day: 11 };
const asr = buildTimeline(DAY, {
  coordinates: MAKKAH,
  settings: settingsStore.get().calc,
  countryCode: "SA",
}).find((e) => e.event === "asr" && e.date.day === 11)!.time;

let root: ReturnType<typeof createRoot>;
const $ = (selector: string) => document.querySelector<HTMLElement>(selector);
const counter = (id: string) => $(`[data-zikr="${id}"] .zikr-counter`)!.textContent;
const click = (el: HTMLElement, times = 1) =>
  act(async () => {
    for (let i = 0; i < times; i++) el.click();
  });
const resetButton = () => $('.page-head button[aria-label="البدء من جديد"]')!;

async function open(id: string) {
  await act(() => adhkarViewStore.set({ open: id }));
}

beforeAll(async () => {
  vi.useFakeTimers();
  const el = document.createElement("div");
  document.body.append(el);
  root = createRoot(el);
  await act(() => root.render(<AdhkarTab />));
});
afterAll(() => {
  act(() => root.unmount());
  vi.useRealTimers();
});
beforeEach(async () => {
  vi.setSystemTime(asr - 60_000);
  await act(() => {
    settingsStore.set({ location: MAKKAH, numerals: "latn" });
    azkarStore.set({ fontSize: 24, progress: {} });
    adhkarViewStore.set({ open: null });
  });
});

describe("adhkar progress through the day", () => {
  it("keeps the counts in the persisted adhkar store with their period", async () => {
    await open("morning");
    await click($('[data-zikr="ikhlas"]')!, 2);
    const stored = JSON.parse(localStorage.getItem(AZKAR_KEY)!);
    expect(stored.progress.morning).toEqual({ period: "fajr@2024-3-11", done: { ikhlas: 2 } });
  });

  it("starts the open morning collection afresh at asr, and the evening one with it", async () => {
    await open("morning");
    await click($('[data-zikr="ikhlas"]')!, 2);
    expect(counter("ikhlas")).toBe("1");
    await act(async () => void vi.advanceTimersByTime(2 * 60_000));
    expect(counter("ikhlas")).toBe("3");
    expect($(".adhkar-count")!.textContent).toBe("0 / 25");
  });

  it("shows yesterday's finished collection as new the next day", async () => {
    await open("sleep");
    for (const el of document.querySelectorAll<HTMLElement>(".zikr-card")) await click(el, 34);
    expect($(".adhkar-closing")).not.toBeNull();
    await act(() => adhkarViewStore.set({ open: null }));
    vi.setSystemTime(asr + 86_400_000);
    await open("sleep");
    expect($(".adhkar-closing")).toBeNull();
    expect($(".adhkar-count")!.textContent).toBe("0 / 13");
  });

  it.each([
    [true, "3"],
    [false, "1"],
  ])("asks before a reset when something was counted (answer %s)", async (answer, left) => {
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(answer);
    await open("morning");
    await click(resetButton());
    expect(confirm).not.toHaveBeenCalled();
    await click($('[data-zikr="ikhlas"]')!, 2);
    await click(resetButton());
    expect(confirm).toHaveBeenCalledTimes(1);
    expect(confirm.mock.lastCall![0]).toContain("أذكار الصباح");
    expect(counter("ikhlas")).toBe(left);
  });
});
