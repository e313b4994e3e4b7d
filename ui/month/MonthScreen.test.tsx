// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { locationFromCity, settingsStore } from "../state";
import { CITIES } from "../places";
import { MonthScreen } from "./MonthScreen";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const CAIRO = locationFromCity(CITIES.find((c) => c.id === "cairo")!);
const nav = { open: vi.fn(), back: vi.fn() };
let root: ReturnType<typeof createRoot>;
let el: HTMLDivElement;

const title = () => el.querySelector(".month-title")!.textContent;
const dates = () => [...el.querySelectorAll<HTMLElement>("tbody tr[data-date]")].map((r) => r.dataset.date);
const press = (key: string) =>
  act(() => void document.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true })));
const click = (selector: string) => act(() => el.querySelector<HTMLElement>(selector)!.click());

beforeAll(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  // Wednesday 20 March 2024 (10 Ramadan 1445), late evening in Cairo: already the 21st in Tokyo
  vi.setSystemTime(Date.parse("2024-03-20T22:30:00+02:00"));
  document.documentElement.dir = "rtl";
});
afterAll(() => vi.useRealTimers());
beforeEach(async () => {
  settingsStore.set({ location: CAIRO, numerals: "latn", clock: "24h", hijriAdjustment: 0 });
  el?.remove();
  el = document.createElement("div");
  document.body.append(el);
  root = createRoot(el);
  await act(() => root.render(<MonthScreen nav={nav} />));
  return () => act(() => root.unmount());
});

describe("month screen", () => {
  it("shows this civil month in the place's zone with its head and marks", () => {
    expect(title()).toBe("مارس 2024");
    expect(el.querySelector(".month-city")!.textContent).toBe("القاهرة");
    expect(el.querySelector(".month-method")!.textContent).toBe("الهيئة المصرية العامة للمساحة · العصر: الجمهور");
    expect(dates()).toHaveLength(31);
    const today = el.querySelectorAll("tr.today");
    expect(today).toHaveLength(1);
    expect((today[0] as HTMLElement).dataset.date).toBe("2024-03-20");
    expect(today[0].getAttribute("aria-current")).toBe("date");
    expect([...el.querySelectorAll<HTMLElement>("tr.friday")].map((r) => r.dataset.date)).toEqual([
      "2024-03-01",
      "2024-03-08",
      "2024-03-15",
      "2024-03-22",
      "2024-03-29",
    ]);
    expect(el.querySelectorAll("tr.ramadan")).toHaveLength(21);
    const cells = [...today[0].querySelectorAll("td")].map((c) => c.textContent);
    expect(cells).toHaveLength(6);
    for (const c of cells) expect(c).toMatch(/^\d\d:\d\d$/);
    expect(today[0].querySelector(".date-line")!.textContent).toBe("20 الأربعاء");
    expect(today[0].querySelector(".date-other")!.textContent).toBe("10 رمضان");
    expect(el.querySelector(".month-home")).toBeNull();
  });

  it("moves by months with the arrows in reading direction and comes back with Home", async () => {
    await press("ArrowLeft"); // forward in a right-to-left page
    expect(title()).toBe("أبريل 2024");
    expect(dates()).toHaveLength(30);
    expect(el.querySelector("tr.today")).toBeNull();
    await press("ArrowRight");
    await press("ArrowRight");
    await press("ArrowRight");
    expect(title()).toBe("يناير 2024");
    await press("ArrowRight");
    expect(title()).toBe("ديسمبر 2023");
    await click(".month-home");
    expect(title()).toBe("مارس 2024");
    await click(".month-next");
    await press("Home");
    expect(title()).toBe("مارس 2024");
  });

  it("switches to the Hijri month holding today, spanning two civil months", async () => {
    await click('.month-kind [role="radio"]:nth-child(2)');
    expect(title()).toBe("رمضان 1445 هـ");
    expect(dates()[0]).toBe("2024-03-11");
    expect(dates().at(-1)).toBe("2024-04-09");
    expect(el.querySelectorAll("tr.ramadan")).toHaveLength(30);
    expect(el.querySelector("tr.today .date-main")!.textContent).toBe("10");
    expect(el.querySelector("tr.today .date-other")!.textContent).toBe("20 مارس");
    await press("ArrowLeft");
    expect(title()).toBe("شوال 1445 هـ");
    expect(dates()[0]).toBe("2024-04-10");
    // back to civil months from another month: the month of the shown month's first day
    await click('.month-kind [role="radio"]:nth-child(1)');
    expect(title()).toBe("أبريل 2024");
  });

  it("follows the Hijri adjustment", async () => {
    await act(() => settingsStore.set({ hijriAdjustment: 1 }));
    await click('.month-kind [role="radio"]:nth-child(2)');
    expect(dates()[0]).toBe("2024-03-10");
    expect(el.querySelector("tr.today .date-main")!.textContent).toBe("11");
  });

  it("adds duha and the night's times under each day when asked", async () => {
    expect(el.querySelector(".night-line")).toBeNull();
    await act(() => settingsStore.set({ night: { show: true, duhaMinutes: 20 } }));
    expect(dates()).toHaveLength(31);
    expect(el.querySelectorAll("tr.night-line")).toHaveLength(31);
    const line = el.querySelector("tr[data-date='2024-03-20'] + tr.night-line")!;
    expect(line.classList.contains("of-today")).toBe(true);
    const day = el.querySelector("tr[data-date='2024-03-20']")!;
    const cell = (k: string) => line.querySelector(`[data-event='${k}'] b`)!.textContent!;
    const minutes = (t: string) => Number(t.slice(0, 2)) * 60 + Number(t.slice(3, 5));
    const sunrise = minutes(day.querySelector("[data-event='sunrise']")!.textContent!);
    const maghrib = minutes(day.querySelector("[data-event='maghrib']")!.textContent!);
    const nextFajr = minutes(el.querySelector("tr[data-date='2024-03-21'] [data-event='fajr']")!.textContent!);
    expect(minutes(cell("duha"))).toBe(sunrise + 20);
    const night = nextFajr + 1440 - maghrib;
    expect(Math.abs(((minutes(cell("middle")) - maghrib + 1440) % 1440) - night / 2)).toBeLessThanOrEqual(1);
    expect(Math.abs(((minutes(cell("lastThird")) - maghrib + 1440) % 1440) - (night * 2) / 3)).toBeLessThanOrEqual(1);
    expect(line.textContent).toMatch(/^الضحى .* · منتصف الليل .* · الثلث الأخير /);
    await act(() => settingsStore.set({ night: { show: false, duhaMinutes: 15 } }));
  });

  it("asks for a city when none is chosen", async () => {
    await act(() => settingsStore.set({ location: null }));
    expect(el.querySelector(".month-table")).toBeNull();
    expect(el.querySelector(".month-empty")!.textContent).toBe("اختر مدينتك أولاً لتظهر مواقيت الشهر.");
  });
});
