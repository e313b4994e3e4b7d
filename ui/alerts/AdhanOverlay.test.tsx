// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

const host = vi.hoisted(() => ({
  handlers: new Map<string, (payload: unknown) => void>(),
  stopAdhan: vi.fn(() => Promise.resolve(null)),
  releaseAlwaysOnTop: vi.fn(() => Promise.resolve(null)),
}));

vi.mock("../bridge", () => ({
  listenEvent: (name: string, handler: (payload: unknown) => void) => {
    host.handlers.set(name, handler);
    return Promise.resolve(() => host.handlers.delete(name));
  },
  stopAdhan: host.stopAdhan,
  releaseAlwaysOnTop: host.releaseAlwaysOnTop,
  warnFailure: () => () => undefined,
}));

import { AdhanOverlay, listenAdhanEvents } from "./AdhanOverlay";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const alarm = {
  id: 1,
  triggerAt: 0,
  kind: "adhan",
  event: "asr",
  title: "حان الآن وقت صلاة العصر",
  body: "مكة المكرمة — ٣:٥٥ م",
};
const emit = (name: string, payload: unknown) => act(() => host.handlers.get(name)!(payload));
const dialog = () => document.querySelector('[role="alertdialog"]');
const esc = () => act(() => void window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" })));

let root: ReturnType<typeof createRoot>;
beforeAll(async () => {
  await listenAdhanEvents();
  const el = document.createElement("div");
  document.body.append(el);
  root = createRoot(el);
  await act(() => root.render(<AdhanOverlay />));
});
afterAll(() => act(() => root.unmount()));
beforeEach(async () => {
  await emit("adhan-state", false);
  host.stopAdhan.mockClear();
  host.releaseAlwaysOnTop.mockClear();
});

describe("adhan overlay", () => {
  it("shows only while it holds a payload and the adhan plays", async () => {
    await emit("adhan-state", true);
    expect(dialog()).toBeNull();
    await emit("adhan", alarm);
    expect(dialog()?.querySelector("h2")?.textContent).toBe(alarm.title);
    expect(dialog()?.textContent).toContain(alarm.body);
    expect(document.activeElement?.textContent).toBe("إيقاف الأذان");
  });

  it("stays up after stop is asked until the host reports the end, then releases the window", async () => {
    await emit("adhan", alarm);
    await emit("adhan-state", true);
    await act(() => (dialog()!.querySelector("button") as HTMLButtonElement).click());
    await esc();
    expect(host.stopAdhan).toHaveBeenCalledTimes(2);
    expect(dialog()).not.toBeNull();
    expect(host.releaseAlwaysOnTop).not.toHaveBeenCalled();
    await emit("adhan-state", false);
    expect(dialog()).toBeNull();
    expect(host.releaseAlwaysOnTop).toHaveBeenCalledTimes(1);
    // the payload is forgotten: playing again without a new alarm shows nothing
    await emit("adhan-state", true);
    expect(dialog()).toBeNull();
  });

  it("ignores Esc when no adhan plays", async () => {
    await esc();
    expect(host.stopAdhan).not.toHaveBeenCalled();
  });

  it("names the chosen file that failed when the built-in adhan plays instead", async () => {
    await emit("adhan", { ...alarm, soundFailed: "my-adhan.mp3", silent: false });
    expect(dialog()).toBeNull();
    await emit("adhan-state", true);
    expect(dialog()?.textContent).toContain("تعذّر تشغيل الملف «my-adhan.mp3»، فشُغّل الأذان المدمج.");
  });

  it.each([
    ["Esc", () => esc()],
    ["the stop button", () => act(() => (dialog()!.querySelector("button") as HTMLButtonElement).click())],
  ])("opens without a playing state when nothing plays, and %s closes it locally", async (_name, close) => {
    await emit("adhan", { ...alarm, soundFailed: "broken.mp3", silent: true });
    expect(dialog()?.textContent).toContain("تعذّر تشغيل الملف «broken.mp3» ولم يُشغَّل أي صوت.");
    expect(document.activeElement?.textContent).toBe("إيقاف الأذان");
    await close();
    expect(dialog()).toBeNull();
    expect(host.stopAdhan).not.toHaveBeenCalled();
    expect(host.releaseAlwaysOnTop).toHaveBeenCalledTimes(1);
  });

  it("says nothing about the sound when it played", async () => {
    await emit("adhan", alarm);
    await emit("adhan-state", true);
    expect(dialog()?.textContent).not.toContain("تعذّر");
  });
});
