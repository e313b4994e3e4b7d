// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { defaultSettings, settingsStore, useStore } from "../state";
import { RhythmSection, minuteOfDay, timeOfDay } from "./RhythmSection";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function Section() {
  return <RhythmSection s={useStore(settingsStore)} />;
}

let root: ReturnType<typeof createRoot>;
let el: HTMLDivElement;
beforeEach(async () => {
  settingsStore.set(defaultSettings());
  el = document.createElement("div");
  document.body.append(el);
  root = createRoot(el);
  await act(() => root.render(<Section />));
});
afterEach(() => {
  act(() => root.unmount());
  el.remove();
});

function choose(label: string, value: string) {
  const control = el.querySelector<HTMLSelectElement | HTMLInputElement>(`[aria-label="${label}"]`)!;
  // React follows the native setter's value, then the event.
  const setter = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(control), "value")!.set!;
  setter.call(control, value);
  control.dispatchEvent(new Event(control instanceof HTMLSelectElement ? "change" : "input", { bubbles: true }));
}

const check = (label: string) =>
  [...el.querySelectorAll("label.row")].find((row) => row.textContent?.startsWith(label))!.querySelector("input")!;

describe("the iqama, Friday and Ramadan settings", () => {
  it("write one prayer's iqama and keep the others", async () => {
    await act(() => choose("الإقامة بعد أذان العصر", "15"));
    expect(settingsStore.get().alerts.iqama).toEqual({ fajr: 0, dhuhr: 0, asr: 15, maghrib: 0, isha: 0 });
    await act(() => choose("التنبيه عند الإقامة", "short"));
    expect(settingsStore.get().alerts.iqamaAlert).toBe("short");
  });

  it("show the Friday reminder's minutes and al-Kahf's time only when switched on, and write them", async () => {
    expect(el.querySelector('[aria-label="وقت تذكير سورة الكهف"]')).toBeNull();
    await act(() => check("تذكير بقراءة سورة الكهف").click());
    const time = el.querySelector<HTMLInputElement>('[aria-label="وقت تذكير سورة الكهف"]')!;
    expect(time.value).toBe("09:00");
    await act(() => choose("وقت تذكير سورة الكهف", "10:30"));
    await act(() => check("تذكير قبل صلاة الجمعة").click());
    await act(() => choose("التذكير قبل صلاة الجمعة بـ", "90"));
    expect(settingsStore.get().alerts.friday).toEqual({
      reminder: true,
      reminderMinutes: 90,
      kahf: true,
      kahfMinute: 630,
    });
  });

  it("write imsak and the suhoor reminder", async () => {
    await act(() => choose("الإمساك قبل الفجر", "0"));
    await act(() => choose("تذكير السحور", "30"));
    expect(settingsStore.get().imsakMinutes).toBe(0);
    expect(settingsStore.get().alerts.suhoorMinutes).toBe(30);
  });
});

describe("time of day", () => {
  it.each([
    [0, "00:00"],
    [540, "09:00"],
    [1439, "23:59"],
  ])("%i ↔ %s", (minute, text) => {
    expect(timeOfDay(minute)).toBe(text);
    expect(minuteOfDay(text)).toBe(minute);
  });

  it.each(["", "9:00", "24:00", "12:60"])("%j is no time", (text) => {
    expect(minuteOfDay(text)).toBeNull();
  });
});
