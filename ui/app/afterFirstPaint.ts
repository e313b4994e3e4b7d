// Work the first screen does not need waits until that screen is on display.

/** Longest wait for the first screen: a screen that fails to mount, or a window hidden before its frame. */
export const FIRST_PAINT_WAIT_MS = 1000;

/**
 * Runs `task` once, in a task of its own after the frame that follows `mounted`; without the
 * frame while the document is hidden (nothing paints then), and `FIRST_PAINT_WAIT_MS` after
 * the call at the latest.
 */
export function afterFirstPaint(task: () => void, mounted: Promise<void>): void {
  let done = false;
  const run = () => {
    if (done) return;
    done = true;
    task();
  };
  setTimeout(run, FIRST_PAINT_WAIT_MS);
  void mounted.then(() => {
    if (document.hidden || typeof requestAnimationFrame !== "function") setTimeout(run, 0);
    // A frame callback runs before its paint; the timeout it sets runs after it.
    else requestAnimationFrame(() => setTimeout(run, 0));
  });
}
