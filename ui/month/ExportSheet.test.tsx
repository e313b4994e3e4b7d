// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { SaveRequest } from "../bridge";
import { locationFromCity, settingsStore } from "../state";
import { CITIES } from "../places";
import { MonthScreen } from "./MonthScreen";

// The host's save dialog, answered by each test.
const saved = vi.hoisted(() => ({
  requests: [] as SaveRequest[],
  answer: (() => Promise.resolve(null)) as (r: SaveRequest) => Promise<string | null>,
  prints: 0,
}));
vi.mock("../bridge", async (real) => ({
  ...(await real<typeof import("../bridge")>()),
  saveTextFile: (request: SaveRequest) => {
    saved.requests.push(request);
    return saved.answer(request);
  },
  printPage: () => {
    saved.prints += 1;
    return Promise.resolve(true);
  },
}));

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const CAIRO = locationFromCity(CITIES.find((c) => c.id === "cairo")!);
let root: ReturnType<typeof createRoot>;
let el: HTMLDivElement;

const button = (text: string) =>
  [...el.querySelectorAll<HTMLButtonElement>("button")].find((b) => b.textContent?.trim() === text)!;
const sheet = () => el.querySelector<HTMLElement>(".export-sheet");
const status = () => sheet()!.querySelector(".export-status")!.textContent;
const choose = (selector: string) => act(() => sheet()!.querySelector<HTMLElement>(selector)!.click());
const select = (selector: string, value: string) =>
  act(() => {
    const s = sheet()!.querySelector<HTMLSelectElement>(selector)!;
    s.value = value;
    s.dispatchEvent(new Event("change", { bubbles: true }));
  });
const saveNow = () => act(async () => button("حفظ…").click());

beforeAll(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  // Wednesday 20 March 2024 (10 Ramadan 1445) in Cairo
  vi.setSystemTime(Date.parse("2024-03-20T12:00:00+02:00"));
  document.documentElement.dir = "rtl";
});
afterAll(() => vi.useRealTimers());
beforeEach(async () => {
  saved.requests.length = 0;
  saved.answer = (r) => Promise.resolve(`/home/u/${r.fileName}`);
  settingsStore.set({ location: CAIRO, numerals: "latn", clock: "24h", hijriAdjustment: 0 });
  el?.remove();
  el = document.createElement("div");
  document.body.append(el);
  root = createRoot(el);
  await act(() => root.render(<MonthScreen nav={{ open: vi.fn(), back: vi.fn() }} />));
  await act(() => button("تصدير").click());
  return () => act(() => root.unmount());
});

describe("export", () => {
  it("saves this month as a calendar with a reminder, one event per prayer", async () => {
    expect(sheet()!.getAttribute("role")).toBe("dialog");
    expect([...sheet()!.querySelectorAll("legend")].map((l) => l.textContent)).toEqual(["المدة", "الصيغة"]);
    await select(".export-reminder select", "10");
    await saveNow();
    expect(saved.requests).toHaveLength(1);
    const [request] = saved.requests;
    expect(request.fileName).toBe("مواقيت الصلاة - القاهرة - مارس 2024.ics");
    expect(request.extensions).toEqual(["ics"]);
    const lines = request.contents.split("\r\n");
    expect(lines.filter((l) => l.startsWith("DTSTART:"))).toHaveLength(31 * 5);
    expect(lines.filter((l) => l === "TRIGGER:-PT10M")).toHaveLength(31 * 5);
    expect(lines).toContain("UID:20240320-fajr-cairo@noravel");
    expect(status()).toBe("حُفظ الملف «مواقيت الصلاة - القاهرة - مارس 2024.ics».");
  });

  it("saves a chosen whole year as CSV, one row per day", async () => {
    await select('[data-range="year"] select', "2025");
    expect(sheet()!.querySelector<HTMLInputElement>('[data-range="year"] input')!.checked).toBe(true);
    await choose('[data-format="csv"]');
    expect(sheet()!.querySelector(".export-reminder")).toBeNull();
    await saveNow();
    const [request] = saved.requests;
    expect(request.fileName).toBe("مواقيت الصلاة - القاهرة - 2025.csv");
    expect(request.extensions).toEqual(["csv"]);
    const rows = request.contents.slice(1).trimEnd().split("\r\n");
    expect(rows).toHaveLength(1 + 365);
    expect(rows[1].startsWith("2025-01-01,")).toBe(true);
    expect(rows.at(-1)!.startsWith("2025-12-31,")).toBe(true);
  });

  it("says nothing when the dialog is cancelled and shows the host's words when saving fails", async () => {
    saved.answer = () => Promise.resolve(null);
    await saveNow();
    expect(status()).toBe("");
    saved.answer = () => Promise.reject("لا توجد مساحة كافية لحفظ الملف.");
    await choose('[data-range="three"] input');
    await saveNow();
    expect(status()).toBe("لا توجد مساحة كافية لحفظ الملف.");
    expect(saved.requests.at(-1)!.fileName).toBe("مواقيت الصلاة - القاهرة - مارس 2024 إلى مايو 2024.ics");
  });

  it("exports the shown Hijri month when Hijri months are shown", async () => {
    await act(() => button("إغلاق").click());
    expect(sheet()).toBeNull();
    await act(() => el.querySelector<HTMLElement>('.month-kind [role="radio"]:nth-child(2)')!.click());
    await act(() => button("تصدير").click());
    await choose('[data-format="csv"]');
    await saveNow();
    const rows = saved.requests[0].contents.trimEnd().split("\r\n");
    expect(saved.requests[0].fileName).toBe("مواقيت الصلاة - القاهرة - رمضان 1445 هـ.csv");
    expect(rows).toHaveLength(1 + 30);
    expect(rows[1].startsWith("2024-03-11,")).toBe(true);
  });

  it("closes with Escape without moving the month", async () => {
    await act(() => void document.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowLeft", bubbles: true })));
    expect(el.querySelector(".month-title")!.textContent).toBe("مارس 2024");
    await act(() => void document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })));
    expect(sheet()).toBeNull();
  });
});

describe("print", () => {
  it("asks the host to print and names the Hijri months under the civil month", async () => {
    saved.prints = 0;
    await act(() => button("طباعة").click());
    expect(saved.prints).toBe(1);
    expect(el.querySelector(".month-span")!.textContent).toBe("شعبان – رمضان 1445 هـ");
  });

  it("puts the night's times in columns of their own on paper", async () => {
    await act(() => settingsStore.set({ night: { show: true, duhaMinutes: 15 } }));
    expect([...el.querySelectorAll("thead th.print-only")].map((th) => th.textContent)).toEqual([
      "الضحى",
      "منتصف الليل",
      "الثلث الأخير",
    ]);
    const day = el.querySelector("tr[data-date='2024-03-20']")!;
    const line = el.querySelector("tr[data-date='2024-03-20'] + tr.night-line")!;
    const onPaper = [...day.querySelectorAll("td.print-only")].map((td) => td.textContent);
    const onScreen = [...line.querySelectorAll("[data-event] b")].map((b) => b.textContent);
    expect(onPaper).toHaveLength(3);
    expect(onPaper).toEqual(onScreen);
    await act(() => settingsStore.set({ night: { show: false, duhaMinutes: 15 } }));
  });
});
