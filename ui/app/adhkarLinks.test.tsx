// @vitest-environment jsdom
import { act } from "react";
import { afterAll, describe, expect, it, vi } from "vitest";
import { bootWith, fakeHost } from "./testHost";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const host = fakeHost();
const shown = (tab: string) => !document.querySelector<HTMLElement>(`[data-tab="${tab}"]`)!.hidden;
const heading = (tab: string) => document.querySelector(`[data-tab="${tab}"] .page-head h1`)?.textContent;

afterAll(() => {
  delete window.__NORAVEL__;
});

describe("a clicked adhkar reminder", () => {
  it("shows the adhkar tab on the collection its link names", { timeout: 30_000 }, async () => {
    await bootWith(host.bridge);
    // Held-back events are only released once the link listener is in place.
    expect(host.listeningAtReady()).toContain("open-url");
    expect(shown("times")).toBe(true);
    // The alarms go first; the tray's twelve hours of lines wait until the screen is up.
    await vi.waitFor(() => expect(host.order).toContain("set_tray_tooltip"));
    expect(host.order.indexOf("set_schedule")).toBeLessThan(host.order.indexOf("ready"));
    expect(host.order.indexOf("ready")).toBeLessThan(host.order.indexOf("set_tray_tooltip"));

    await host.emit("open-url", "noravel://azkar/morning");
    expect(shown("azkar")).toBe(true);
    expect(shown("times")).toBe(false);
    // The tab's code loads at its first showing.
    await vi.waitFor(() => expect(heading("azkar")).toBe("أذكار الصباح"));

    // From another tab, another link brings the tab forward again; foreign links are ignored.
    await act(() => document.querySelector<HTMLElement>(".tabbar button")!.click());
    await host.emit("open-url", "https://example.org/");
    await host.emit("open-url", "noravel://azkar/nothing");
    expect(shown("times")).toBe(true);
    await host.emit("open-url", "noravel://azkar/evening");
    expect(shown("azkar")).toBe(true);
    expect(heading("azkar")).toBe("أذكار المساء");
  });
});
