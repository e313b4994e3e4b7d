import { describe, expect, it } from "vitest";
import { MemoryStore, PersistedStore, unsavedStore } from "./store";
import { TestStorage } from "./testStorage";

describe("MemoryStore", () => {
  it("lays a patch over the top-level fields and makes a new record", () => {
    const nested = { a: 1 };
    const store = new MemoryStore({ x: 1, nested, other: { b: 2 } });
    const before = store.get();
    store.set({ x: 2, nested: { a: 5 } });
    expect(store.get()).toEqual({ x: 2, nested: { a: 5 }, other: { b: 2 } });
    expect(store.get()).not.toBe(before);
    expect(store.get().other).toBe(before.other);
    expect(before).toEqual({ x: 1, nested, other: { b: 2 } });
  });

  it("notifies every subscriber in order, without arguments, also when nothing changed", () => {
    const store = new MemoryStore({ n: 0 });
    const calls: string[] = [];
    store.subscribe((...args: unknown[]) => calls.push(`a${args.length}`));
    const offB = store.subscribe(() => calls.push("b"));
    store.subscribe(() => calls.push("c"));
    store.set({ n: 0 });
    store.set({ n: 0 });
    expect(calls).toEqual(["a0", "b", "c", "a0", "b", "c"]);
    offB();
    store.set({ n: 1 });
    expect(calls.slice(6)).toEqual(["a0", "c"]);
  });

  it("counts the same function subscribed twice as two subscriptions", () => {
    const store = new MemoryStore({ n: 0 });
    let calls = 0;
    const listener = () => calls++;
    const off1 = store.subscribe(listener);
    store.subscribe(listener);
    off1();
    store.set({ n: 1 });
    expect(calls).toBe(1);
  });

  it("gives a function patch the record as changed by earlier sets, also inside a subscriber", () => {
    const store = new MemoryStore({ count: 0, log: [] as number[] });
    const seen: number[] = [];
    store.subscribe(() => {
      if (store.get().count === 1) store.set((r) => ({ count: r.count + 10 }));
    });
    store.subscribe(() => seen.push(store.get().count));
    store.set((r) => ({ count: r.count + 1 }));
    // The inner set notifies both subscribers before the outer round reaches the second.
    expect(seen).toEqual([11, 11]);
    store.set((r) => ({ count: r.count * 2 }));
    expect(store.get().count).toBe(22);
  });

  it("does not call a subscriber removed earlier in the same round", () => {
    const store = new MemoryStore({ n: 0 });
    const calls: string[] = [];
    let offB = () => {};
    store.subscribe(() => {
      calls.push("a");
      offB();
    });
    offB = store.subscribe(() => calls.push("b"));
    store.set({ n: 1 });
    expect(calls).toEqual(["a"]);
  });

  it("lets a subscriber's error reach the caller of set", () => {
    const store = new MemoryStore({ n: 0 });
    store.subscribe(() => {
      throw new Error("boom");
    });
    expect(() => store.set({ n: 1 })).toThrow("boom");
    expect(store.get().n).toBe(1);
  });
});

describe("PersistedStore", () => {
  const defaults = { fontSize: 30, followPlayback: true, bookmarks: [] as number[] };

  it.each([
    ["nothing stored", undefined, defaults],
    ["empty text", "", defaults],
    ["a record lacking a field", '{"fontSize":20,"extra":"kept"}', { ...defaults, fontSize: 20, extra: "kept" }],
    ["not JSON", "{oops", defaults],
    ["JSON null", "null", defaults],
    ["a list", "[1,2]", defaults],
    ["a number", "42", defaults],
  ])("loads %s", (_name, text, expected) => {
    const storage = new TestStorage(text === undefined ? {} : { k: text });
    expect(new PersistedStore("k", defaults, { storage }).get()).toEqual(expected);
  });

  it("starts from the defaults when storage cannot be read", () => {
    const storage = new TestStorage({ k: '{"fontSize":20}' });
    storage.failReads = true;
    expect(new PersistedStore("k", defaults, { storage }).get()).toEqual(defaults);
  });

  it("writes the whole record after each set, before notifying", () => {
    const storage = new TestStorage({ k: '{"fontSize":20,"extra":"kept"}' });
    const store = new PersistedStore("k", defaults, { storage });
    let storedWhenNotified: unknown;
    store.subscribe(() => (storedWhenNotified = storage.json("k")));
    store.set({ followPlayback: false });
    const whole = { fontSize: 20, followPlayback: false, bookmarks: [], extra: "kept" };
    expect(storage.json("k")).toEqual(whole);
    expect(storedWhenNotified).toEqual(whole);
  });

  it("overwrites bad stored text with a complete record at the first set", () => {
    const storage = new TestStorage({ k: "{oops" });
    new PersistedStore("k", defaults, { storage }).set({ fontSize: 22 });
    expect(storage.json("k")).toEqual({ ...defaults, fontSize: 22 });
  });

  it("keeps a change in memory and notifies when storage cannot be written", () => {
    const storage = new TestStorage();
    storage.failWrites = true;
    const store = new PersistedStore("k", defaults, { storage });
    let notified = 0;
    store.subscribe(() => notified++);
    expect(() => store.set({ fontSize: 18 })).not.toThrow();
    expect(store.get().fontSize).toBe(18);
    expect(notified).toBe(1);
    expect(storage.items.has("k")).toBe(false);
  });

  it("says what could not be saved and saves it at the next change of any store", () => {
    const storage = new TestStorage();
    const settings = new PersistedStore("settings", defaults, { storage });
    const quran = new PersistedStore("quran", defaults, { storage });
    // Other tests' stores may be waiting too: only these two count here.
    const unsaved = () => unsavedStore.get().keys.filter((k) => k === "settings" || k === "quran");
    storage.failWrites = true;
    settings.set({ fontSize: 18 });
    quran.set({ fontSize: 20 });
    expect(unsaved()).toEqual(["settings", "quran"]);
    quran.set({ fontSize: 21 });
    expect(unsaved()).toEqual(["settings", "quran"]);

    storage.failWrites = false;
    quran.set({ fontSize: 22 });
    expect(unsaved()).toEqual([]);
    expect(storage.json("quran")).toEqual({ ...defaults, fontSize: 22 });
    expect(storage.json("settings")).toEqual({ ...defaults, fontSize: 18 });
  });

  it("works without any storage", () => {
    const store = new PersistedStore("k", defaults, { storage: null });
    store.set({ fontSize: 18 });
    expect(store.get()).toEqual({ ...defaults, fontSize: 18 });
  });
});
