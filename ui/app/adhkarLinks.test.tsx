// @vitest-environment jsdom
import { act } from "react";
import { afterAll, describe, expect, it, vi } from "vitest";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

// The host as the page sees it: events reach listeners only after the page says it is ready.
function fakeHost() {
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  let listeningAtReady: string[] | null = null;
  const order: string[] = [];
  const bridge = {
    invoke: vi.fn(async (command: string, args?: Record<string, unknown>) => {
      order.push(command);
      return command === "set_schedule" ? (args!.alarms as unknown[]).length : null;
    }),
    plugin: vi.fn(async (name: string) => (name === "notification:is_permission_granted" ? true : null)),
    listen: vi.fn((event: string, handler: (payload: unknown) => void) => {
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event)!.add(handler);
      return () => listeners.get(event)!.delete(handler);
    }),
    ready: vi.fn(() => {
      order.push("ready");
      listeningAtReady = [...listeners.keys()].filter((e) => listeners.get(e)!.size > 0);
    }),
  };
  const emit = (event: string, payload: unknown) =>
    act(() => listeners.get(event)?.forEach((handler) => handler(payload)));
  return { bridge, emit, order, listeningAtReady: () => listeningAtReady };
}

const host = fakeHost();
const shown = (tab: string) => !document.querySelector<HTMLElement>(`[data-tab="${tab}"]`)!.hidden;
const heading = (tab: string) => document.querySelector(`[data-tab="${tab}"] .page-head h1`)?.textContent;

afterAll(() => {
  delete window.__NORAVEL__;
});

describe("a clicked adhkar reminder", () => {
  it("shows the adhkar tab on the collection its link names", { timeout: 30_000 }, async () => {
    window.__NORAVEL__ = host.bridge;
    vi.resetModules();
    const root = document.createElement("div");
    root.id = "root";
    document.body.append(root);
    const { bootstrapUi } = await import("./bootstrap");
    await act(async () => bootstrapUi());
    await vi.waitFor(() => expect(host.bridge.ready).toHaveBeenCalled());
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
