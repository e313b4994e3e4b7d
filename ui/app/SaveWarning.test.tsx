// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";
import { PersistedStore } from "../state/store";
import { TestStorage } from "../state/testStorage";
import { SAVE_WARNING_TEXT, SaveWarning } from "./SaveWarning";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

describe("SaveWarning", () => {
  const host = document.createElement("div");
  const root = createRoot(host);
  afterEach(() => act(() => root.render(<></>)));

  it("shows while a change waits to be saved and goes once it is saved", async () => {
    const storage = new TestStorage();
    const store = new PersistedStore("banner-test", { bookmarks: 0 }, { storage });
    await act(() => root.render(<SaveWarning />));
    expect(host.textContent).toBe("");

    storage.failWrites = true;
    await act(() => store.set({ bookmarks: 1 }));
    expect(host.querySelector('[role="status"]')?.textContent).toBe(SAVE_WARNING_TEXT);

    storage.failWrites = false;
    await act(() => store.set({ bookmarks: 2 }));
    expect(host.textContent).toBe("");
    expect(storage.json("banner-test")).toEqual({ bookmarks: 2 });
  });
});
