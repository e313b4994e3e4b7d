// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { CITIES } from "../places";
import { MemoryStore, defaultSettings, locationFromCity, type Settings } from "../state";
import { SyncWarning, createScheduleSync } from "./index";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: ReturnType<typeof createRoot>;
beforeAll(async () => {
  const el = document.createElement("div");
  document.body.append(el);
  root = createRoot(el);
  await act(() => root.render(<SyncWarning />));
});
afterAll(() => act(() => root.unmount()));

describe("sync warning", () => {
  it("shows while the host refuses the alarms and goes with the next sync it accepts", async () => {
    let refuse: string | undefined = "invalid request";
    const answer = () => (refuse ? Promise.reject(refuse) : Promise.resolve(null));
    const sync = createScheduleSync({
      store: new MemoryStore<Settings>({ ...defaultSettings(), location: locationFromCity(CITIES[0]) }),
      host: {
        setHostPreferences: answer,
        setSchedule: answer,
        setAutostart: answer,
        isAutostartEnabled: async () => true,
        hasAutostartEntry: async () => true,
      },
      log: () => undefined,
    });
    const banner = () => document.querySelector('[role="status"]')?.textContent ?? null;
    expect(banner()).toBeNull();
    await act(() => sync.syncSchedule());
    expect(banner()).toBe("تعذّر ضبط مواعيد الأذان في الخلفية. أعد تشغيل التطبيق إن تكرر ذلك.");
    refuse = undefined;
    await act(() => sync.syncSchedule());
    expect(banner()).toBeNull();
  });
});
