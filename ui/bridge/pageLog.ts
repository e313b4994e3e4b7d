import { isShellAvailable, logMessage } from "./shell";

// The page's warnings and errors go to the host's log as well as to the console, so a
// missed adhan can be explained from the log alone.

export type LogLevel = "warning" | "error";

/** Most messages forwarded per minute; a failure in a render loop must not flood the log. */
export const PAGE_LOG_PER_MINUTE = 30;
/** The host truncates at 4096 bytes anyway; cut earlier so a huge object is not serialised whole. */
const MAX_CHARS = 4000;

interface ConsoleLike {
  warn: (...args: unknown[]) => void;
  error: (...args: unknown[]) => void;
}

interface EventTargetLike {
  addEventListener(type: string, listener: (event: unknown) => void): void;
}

export interface PageLogDeps {
  send: (level: LogLevel, message: string) => Promise<unknown>;
  console: ConsoleLike;
  /** Where uncaught errors and unhandled rejections are announced (the window). */
  target?: EventTargetLike;
  now?: () => number;
  perMinute?: number;
}

function describe(value: unknown): string {
  if (value instanceof Error)
    return value.stack && value.stack.includes(value.message) ? value.stack : `${value.name}: ${value.message}`;
  if (typeof value === "string") return value;
  try {
    const text = JSON.stringify(value);
    return text === undefined ? String(value) : text;
  } catch {
    return String(value);
  }
}

/** One line of text for console arguments. */
export function formatLogArgs(args: readonly unknown[]): string {
  const text = args.map(describe).join(" ");
  return text.length > MAX_CHARS ? `${text.slice(0, MAX_CHARS)}…` : text;
}

/**
 * Wraps the console's warn and error so that each call also reaches `send`, and forwards
 * uncaught errors and unhandled rejections. Returns a function that restores the console.
 */
export function installPageLog({
  send,
  console: out,
  target,
  now = () => Date.now(),
  perMinute = PAGE_LOG_PER_MINUTE,
}: PageLogDeps): () => void {
  let windowStart = now();
  let sent = 0;
  let dropped = 0;
  let sending = false;

  function forward(level: LogLevel, message: string): void {
    // A failing send that logs, or a console wrapped twice, must not loop back here.
    if (sending) return;
    const t = now();
    if (t - windowStart >= 60_000) {
      const skipped = dropped;
      windowStart = t;
      sent = 0;
      dropped = 0;
      if (skipped > 0) forward("warning", `${skipped} page log messages dropped in the last minute`);
    }
    if (sent >= perMinute) {
      dropped += 1;
      return;
    }
    sent += 1;
    sending = true;
    try {
      // Nowhere left to report a failed send: the message is on the console already.
      send(level, message).catch(() => undefined);
    } catch {
      // same as above, for a sender that throws instead of rejecting
    } finally {
      sending = false;
    }
  }

  const originalWarn = out.warn;
  const originalError = out.error;
  out.warn = (...args: unknown[]) => {
    originalWarn.apply(out, args);
    forward("warning", formatLogArgs(args));
  };
  out.error = (...args: unknown[]) => {
    originalError.apply(out, args);
    forward("error", formatLogArgs(args));
  };

  target?.addEventListener("error", (event) => {
    const e = event as { error?: unknown; message?: string; filename?: string; lineno?: number };
    const where = e.filename ? ` (${e.filename}:${e.lineno ?? 0})` : "";
    forward("error", `uncaught ${e.error !== undefined ? describe(e.error) : (e.message ?? "error")}${where}`);
  });
  target?.addEventListener("unhandledrejection", (event) => {
    forward("error", `unhandled rejection: ${describe((event as { reason?: unknown }).reason)}`);
  });

  return () => {
    out.warn = originalWarn;
    out.error = originalError;
  };
}

let installed = false;

/** Installs the page log for this page, once; does nothing in a plain browser. */
export function startPageLog(): void {
  if (installed || !isShellAvailable()) return;
  installed = true;
  installPageLog({ send: logMessage, console, target: window });
}
