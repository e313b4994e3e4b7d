// A host for tests that start the whole page.
import { act } from "react";
import { expect, vi } from "vitest";

// The host as the page sees it: events reach listeners only after the page says it is ready.
export function fakeHost() {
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

/** Starts the page as the application does, with `bridge` as its host; resolves once it said it is ready. */
export async function bootWith(bridge: ReturnType<typeof fakeHost>["bridge"]): Promise<void> {
  window.__NORAVEL__ = bridge;
  vi.resetModules();
  const root = document.createElement("div");
  root.id = "root";
  document.body.append(root);
  const { bootstrapUi } = await import("./bootstrap");
  await act(async () => bootstrapUi());
  await vi.waitFor(() => expect(bridge.ready).toHaveBeenCalled());
}
