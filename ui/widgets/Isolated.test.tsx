// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it } from "vitest";
import { IsolatedList } from "./Isolated";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

describe("IsolatedList", () => {
  it.each([
    ["England، المملكة المتحدة", ["England", "المملكة المتحدة"]],
    ["غانا", ["غانا"]],
    ["Western Region، Greater Accra، غانا", ["Western Region", "Greater Accra", "غانا"]],
  ])("isolates each item of %s and keeps the text", async (text, items) => {
    const el = document.createElement("p");
    const root = createRoot(el);
    await act(() => root.render(<IsolatedList text={text} />));
    expect(el.textContent).toBe(text);
    expect([...el.querySelectorAll("bdi")].map((b) => b.textContent)).toEqual(items);
    act(() => root.unmount());
  });
});
