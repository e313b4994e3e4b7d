// @vitest-environment jsdom
import { afterAll, describe, expect, it, vi } from "vitest";
import { bootWith, fakeHost } from "./testHost";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const host = fakeHost();
const shown = (tab: string) => !document.querySelector<HTMLElement>(`[data-tab="${tab}"]`)!.hidden;
const heading = () => document.querySelector('[data-tab="quran"] .reader .page-head h1')?.textContent;

afterAll(() => {
  delete window.__NORAVEL__;
});

describe("a clicked khatmah reminder", () => {
  it("shows the reader where today's portion goes on", { timeout: 30_000 }, async () => {
    const today = Math.floor(Date.now() / 86_400_000);
    localStorage.setItem(
      "noravel-desktop-quran",
      JSON.stringify({
        khatmah: {
          startPage: 1,
          days: 30,
          startDay: today - 2,
          readThrough: 41,
          dayStart: { day: today, readThrough: 41 },
          reminder: 1200,
        },
      }),
    );
    await bootWith(host.bridge);
    expect(shown("times")).toBe(true);

    await host.emit("open-url", "noravel://quran/other");
    expect(shown("times")).toBe(true);
    await host.emit("open-url", "noravel://quran/khatmah");
    expect(shown("quran")).toBe(true);
    // page 42 opens at 2:253; the tab's code loads at its first showing
    await vi.waitFor(() => expect(heading()).toBe("سورة البقرة"), { timeout: 20_000 });
    expect(document.querySelector(".reader .place-label")?.textContent).toMatch(/ص ٤٢$/);
  });
});
