// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FIRST_PAINT_WAIT_MS, afterFirstPaint } from "./afterFirstPaint";

describe("afterFirstPaint", () => {
  let frames: FrameRequestCallback[];
  beforeEach(() => {
    vi.useFakeTimers();
    frames = [];
    vi.stubGlobal("requestAnimationFrame", (cb: FrameRequestCallback) => frames.push(cb));
  });
  afterEach(() => {
    vi.restoreAllMocks();
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });
  const hidden = (value: boolean) => vi.spyOn(document, "hidden", "get").mockReturnValue(value);

  it("waits for the screen, then for the frame after it, then runs once", async () => {
    hidden(false);
    let mount!: () => void;
    const task = vi.fn();
    afterFirstPaint(task, new Promise((resolve) => (mount = resolve)));
    await vi.advanceTimersByTimeAsync(FIRST_PAINT_WAIT_MS / 2);
    expect(frames).toHaveLength(0);
    mount();
    await vi.advanceTimersByTimeAsync(0);
    expect(frames).toHaveLength(1);
    frames[0](0);
    expect(task).not.toHaveBeenCalled(); // not inside the frame, before its paint
    await vi.advanceTimersByTimeAsync(0);
    expect(task).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(FIRST_PAINT_WAIT_MS);
    expect(task).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["a screen that never mounts", new Promise<void>(() => {})],
    ["a frame that never comes", Promise.resolve()],
  ])("does not wait for %s", async (_, mounted) => {
    hidden(false);
    const task = vi.fn();
    afterFirstPaint(task, mounted);
    await vi.advanceTimersByTimeAsync(FIRST_PAINT_WAIT_MS - 1);
    expect(task).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(task).toHaveBeenCalledTimes(1);
  });

  it("skips the frame while the window is hidden", async () => {
    hidden(true);
    const task = vi.fn();
    afterFirstPaint(task, Promise.resolve());
    await vi.advanceTimersByTimeAsync(0);
    expect(frames).toHaveLength(0);
    expect(task).toHaveBeenCalledTimes(1);
  });
});
