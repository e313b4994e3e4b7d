// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { settingsStore, type Location } from "../state";
import { QiblaScreen, formatNumber } from "./QiblaScreen";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const place = (name: string, latitude: number, longitude: number, timeZone: string): Location => ({
  cityId: name,
  name,
  latitude,
  longitude,
  country: "XX",
  timeZone,
});
const nav = { open: vi.fn(), back: vi.fn() };

let root: ReturnType<typeof createRoot> | null = null;

async function render(location: Location | null): Promise<HTMLElement> {
  if (root) act(() => root!.unmount());
  settingsStore.set({ location, numerals: "latn", clock: "24h" });
  const el = document.createElement("div");
  root = createRoot(el);
  await act(() => root!.render(<QiblaScreen nav={nav} />));
  return el;
}
const text = (el: HTMLElement, selector: string) => el.querySelector(selector)?.textContent ?? null;

beforeAll(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(Date.parse("2024-06-21T06:00:00Z"));
});
afterAll(() => vi.useRealTimers());

describe("Qibla screen", () => {
  it("shows London's direction, distance, today's sun times and the next overhead sun", async () => {
    const el = await render(place("لندن", 51.5074, -0.1278, "Europe/London"));
    expect(text(el, ".qibla-bearing .value")).toBe("119.0°");
    expect(text(el, ".qibla-distance")).toBe("المسافة إلى الكعبة: 4,794 كم");
    expect(el.querySelector(".rose-needle")!.getAttribute("transform")).toMatch(/^rotate\(118\.9\d+\)$/);
    expect(text(el, '[data-kind="toward"] b')).toBe("10:28");
    expect(text(el, '[data-kind="away"] b')).toBe("20:18");
    // 15 July 2024, 12:26:45 in Makkah: 10:26 in London
    expect(text(el, '[data-kind="overhead"]')).toBe("الاثنين 15 يوليو 202410:26");
  });

  it.each([
    ["at the Kaaba", place("مكة", 21.4225, 39.8262, "Asia/Riyadh"), "أنت عند الكعبة"],
    ["at its antipode", place("المقابل", -21.4225, -140.1738, "UTC"), "النقطة المقابلة للكعبة"],
  ])("gives a message instead of a direction %s", async (_name, location, message) => {
    const el = await render(location);
    expect(text(el, ".qibla-message")).toContain(message);
    expect(el.querySelector(".rose-needle, .qibla-bearing, [data-kind='toward']")).toBeNull();
    expect(el.querySelector('[data-kind="overhead"]')).not.toBeNull();
  });

  it("asks for a city when none is chosen", async () => {
    const el = await render(null);
    expect(text(el, ".qibla-message")).toBe("اختر مدينتك أولاً ليظهر اتجاه القبلة منها.");
  });

  it.each([
    [118.94, "arab", 1, "١١٨٫٩"],
    [4794.4, "arab", 0, "٤٬٧٩٤"],
    [12345.6, "latn", 0, "12,346"],
    [7.05, "latn", 1, "7.0"],
  ] as const)("writes %d with %s digits as %s", (value, numerals, digits, expected) => {
    expect(formatNumber(value, numerals, digits)).toBe(expected);
  });
});
