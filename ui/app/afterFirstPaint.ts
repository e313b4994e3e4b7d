// Work the first screen does not need waits until that screen is on display.

/** Longest wait for a frame: a window hidden meanwhile paints none. */
export const FIRST_PAINT_WAIT_MS = 1000;

/**
 * Runs `task` once, in a task of its own after the next frame is painted; at once (in a task of
 * its own) while the document is hidden, and after `FIRST_PAINT_WAIT_MS` at the latest.
 */
export function afterFirstPaint(task: () => void): void {
  let done = false;
  const run = () => {
    if (done) return;
    done = true;
    task();
  };
  if (document.hidden || typeof requestAnimationFrame !== "function") {
    setTimeout(run, 0);
    return;
  }
  // A frame callback runs before its paint; the timeout it sets runs after it.
  requestAnimationFrame(() => setTimeout(run, 0));
  setTimeout(run, FIRST_PAINT_WAIT_MS);
}
