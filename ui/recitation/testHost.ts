// Test doubles for the recitation tests: an audio element that only records, and a host
// bridge whose commands the test answers.
import { vi } from "vitest";
import type { AudioLike } from "./player";

export class FakeAudio extends EventTarget implements AudioLike {
  preload = "";
  currentTime = 0;
  paused = true;
  ended = false;
  /** Every source play() was called on, in order. */
  readonly played: string[] = [];
  /** When play() was last called, on a clock shared by all fake elements; 0 when never. */
  startedAt = 0;
  static clock = 0;
  /** How many times a source was loaded (each load fetches the file). */
  loads = 0;
  private source: string | null = null;

  get src(): string {
    return this.source ?? "";
  }
  set src(value: string) {
    this.source = value;
    this.ended = false;
  }
  play(): Promise<void> {
    this.paused = false;
    this.startedAt = ++FakeAudio.clock;
    this.played.push(this.src);
    return Promise.resolve();
  }
  pause(): void {
    this.paused = true;
  }
  load(): void {
    if (this.source) this.loads += 1;
  }
  removeAttribute(name: string): void {
    if (name === "src") this.source = null;
  }
  emit(type: string): void {
    if (type === "ended") {
      this.ended = true;
      this.paused = true;
    }
    this.dispatchEvent(new Event(type));
  }
}

type Handler = (args: Record<string, unknown>) => unknown;

/** A host bridge whose commands run `handlers`; unknown commands reject like the host does. */
export function fakeHost(handlers: Record<string, Handler>) {
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const invoke = vi.fn(async (command: string, args: Record<string, unknown> = {}) => {
    const handler = handlers[command];
    if (!handler) throw `unknown command: ${command}`;
    return handler(args);
  });
  return {
    invoke,
    plugin: vi.fn(async (_name: string, _args?: Record<string, unknown>): Promise<unknown> => true),
    listen: vi.fn((event: string, handler: (payload: unknown) => void) => {
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event)!.add(handler);
      return () => listeners.get(event)!.delete(handler);
    }),
    ready: vi.fn(),
    emit(event: string, payload: unknown) {
      for (const handler of listeners.get(event) ?? []) handler(payload);
    },
    calls: (command: string) => invoke.mock.calls.filter(([c]) => c === command).map(([, args]) => args),
  };
}

export type FakeHost = ReturnType<typeof fakeHost>;

/** A promise with its resolve and reject at hand. */
export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/** Fresh copies of the page modules, loaded with `host` as the injected bridge (or none). */
export async function loadRecitation(host: FakeHost | null) {
  localStorage.clear(); // the persisted stores start from their defaults
  if (host) window.__NORAVEL__ = host;
  else delete window.__NORAVEL__;
  vi.resetModules();
  const [player, downloads, reciters, state, bridge] = await Promise.all([
    import("./player"),
    import("./downloads"),
    import("./reciters"),
    import("../state"),
    import("../bridge"),
  ]);
  return { ...player, ...downloads, ...reciters, ...state, localFileUrl: bridge.localFileUrl };
}
