// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const host = vi.hoisted(() => ({
  handler: null as ((e: { file: string; silent: boolean }) => void) | null,
  playAdhan: vi.fn((_sound: string | null) => Promise.resolve(null)),
}));

vi.mock("../bridge", async (original) => ({
  ...(await original<typeof import("../bridge")>()),
  listenAdhanSoundError: (handler: (e: { file: string; silent: boolean }) => void) => {
    host.handler = handler;
    return Promise.resolve(() => (host.handler = null));
  },
  playAdhan: host.playAdhan,
}));

import { useSoundTry } from "./useSoundTry";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function TryButton() {
  const { tryPlay, failure } = useSoundTry();
  return (
    <>
      <button type="button" onClick={() => tryPlay("/home/u/bad.mp3")}>
        try
      </button>
      {failure && <p role="status">{failure}</p>}
    </>
  );
}

let root: ReturnType<typeof createRoot>;
const status = () => document.querySelector('[role="status"]')?.textContent ?? null;
const press = () => act(() => document.querySelector("button")!.click());
const fail = (file: string, silent: boolean) => act(() => host.handler!({ file, silent }));

beforeEach(async () => {
  const el = document.createElement("div");
  document.body.replaceChildren(el);
  root = createRoot(el);
  await act(() => root.render(<TryButton />));
});
afterEach(() => act(() => root.unmount()));

describe("trying a sound", () => {
  it("shows the failure sentence only after a try, and clears it at the next try", async () => {
    await fail("other.mp3", false);
    expect(status()).toBeNull();
    await press();
    expect(host.playAdhan).toHaveBeenLastCalledWith("/home/u/bad.mp3");
    await fail("bad.mp3", false);
    expect(status()).toBe("تعذّر تشغيل الملف «bad.mp3»، فشُغّل الأذان المدمج.");
    await press();
    expect(status()).toBeNull();
    await fail("bad.mp3", true);
    expect(status()).toBe("تعذّر تشغيل الملف «bad.mp3» ولم يُشغَّل أي صوت.");
  });

  it("stops listening when the screen goes away", async () => {
    await act(() => root.unmount());
    expect(host.handler).toBeNull();
    root = createRoot(document.body.appendChild(document.createElement("div")));
  });
});
