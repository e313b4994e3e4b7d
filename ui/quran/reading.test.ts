import { describe, expect, it } from "vitest";
import { MemoryStore, quranStore, type QuranState } from "../state";
import { isBookmarked, removeBookmark, saveLastRead, setQuranFontSize, toggleBookmark } from "./reading";

const fresh = () => new MemoryStore<QuranState>({ ...quranStore.get(), lastRead: null, bookmarks: [], fontSize: 30 });

describe("reading state", () => {
  it("writes the reading position only when it moves", () => {
    const store = fresh();
    saveLastRead(2, 255, store, 1000);
    saveLastRead(2, 255, store, 2000);
    expect(store.get().lastRead).toEqual({ surah: 2, ayah: 255, at: 1000 });
    saveLastRead(2, 256, store, 3000);
    expect(store.get().lastRead).toEqual({ surah: 2, ayah: 256, at: 3000 });
  });

  it("puts a new bookmark first and takes it away on the second toggle", () => {
    const store = fresh();
    toggleBookmark(1, 1, store, 1);
    toggleBookmark(2, 255, store, 2);
    expect(store.get().bookmarks).toEqual([
      { surah: 2, ayah: 255, at: 2 },
      { surah: 1, ayah: 1, at: 1 },
    ]);
    expect(isBookmarked(store.get().bookmarks, 2, 255)).toBe(true);
    toggleBookmark(2, 255, store, 3);
    expect(store.get().bookmarks).toEqual([{ surah: 1, ayah: 1, at: 1 }]);
    removeBookmark(1, 1, store);
    expect(store.get().bookmarks).toEqual([]);
  });

  it.each([
    [32, 32],
    [50, 48],
    [48, 48],
    [20, 20],
    [18, 20],
  ])("font size %i is stored as %i", (size, stored) => {
    const store = fresh();
    setQuranFontSize(size, store);
    expect(store.get().fontSize).toBe(stored);
  });
});
