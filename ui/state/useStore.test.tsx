// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, expect, it } from "vitest";
import { MemoryStore } from "./store";
import { useStore } from "./useStore";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const container = document.createElement("div");
const root = createRoot(container);
afterEach(() => act(() => root.render(null)));

it("draws the latest record after every set, also one made by a subscriber", () => {
  const store = new MemoryStore({ clock: "12h", volume: 0.9 });
  function View() {
    const { clock, volume } = useStore(store);
    return <p>{`${clock} ${volume}`}</p>;
  }
  act(() => root.render(<View />));
  expect(container.textContent).toBe("12h 0.9");

  act(() => store.set({ clock: "24h" }));
  expect(container.textContent).toBe("24h 0.9");

  const off = store.subscribe(() => {
    if (store.get().volume === 0.5) store.set((r) => ({ volume: r.volume + 0.1 }));
  });
  act(() => store.set({ volume: 0.5 }));
  expect(container.textContent).toBe("24h 0.6");
  off();
});
