import { describe, expect, it, vi } from "vitest";
import { formatLogArgs, installPageLog, type LogLevel } from "./pageLog";

function setup(perMinute = 3) {
  let t = 0;
  const sent: [LogLevel, string][] = [];
  const printed: unknown[][] = [];
  const out = { warn: (...a: unknown[]) => void printed.push(a), error: (...a: unknown[]) => void printed.push(a) };
  const listeners = new Map<string, (e: unknown) => void>();
  const send = vi.fn((level: LogLevel, message: string) => (sent.push([level, message]), Promise.resolve(null)));
  const restore = installPageLog({
    send,
    console: out,
    target: { addEventListener: (type, l) => listeners.set(type, l) },
    now: () => t,
    perMinute,
  });
  return { sent, printed, out, listeners, send, restore, advance: (ms: number) => (t += ms) };
}

describe("page log", () => {
  it("forwards warnings and errors with their level and still prints them", () => {
    const { sent, printed, out } = setup();
    out.warn("sync failed:", "invalid request");
    out.error("boom", new Error("bad thing"));
    expect(printed).toHaveLength(2);
    expect(sent[0]).toEqual(["warning", "sync failed: invalid request"]);
    expect(sent[1][0]).toBe("error");
    expect(sent[1][1]).toMatch(/^boom Error: bad thing/);
  });

  it("forwards uncaught errors and unhandled rejections", () => {
    const { sent, listeners } = setup();
    listeners.get("error")!({ error: new TypeError("x is undefined"), filename: "app.js", lineno: 7 });
    listeners.get("unhandledrejection")!({ reason: "host gone" });
    expect(sent[0][0]).toBe("error");
    expect(sent[0][1]).toMatch(/^uncaught TypeError: x is undefined/);
    expect(sent[0][1]).toContain("(app.js:7)");
    expect(sent[1]).toEqual(["error", "unhandled rejection: host gone"]);
  });

  it("sends at most the limit per minute, then says how many it dropped", () => {
    const { sent, out, advance } = setup(3);
    for (let i = 0; i < 10; i++) out.warn(`w${i}`);
    expect(sent.map((s) => s[1])).toEqual(["w0", "w1", "w2"]);
    advance(60_000);
    out.warn("later");
    expect(sent.map((s) => s[1]).slice(3)).toEqual(["7 page log messages dropped in the last minute", "later"]);
  });

  it("does not loop when sending logs, and survives a sender that throws or rejects", async () => {
    const { out, send, sent } = setup(100);
    send.mockImplementationOnce((level, message) => {
      sent.push([level, message]);
      out.error("while sending");
      return Promise.reject(new Error("no host"));
    });
    out.warn("first");
    send.mockImplementationOnce(() => {
      throw new Error("sync throw");
    });
    expect(() => out.warn("second")).not.toThrow();
    out.warn("third");
    await Promise.resolve();
    expect(sent.map((s) => s[1])).toEqual(["first", "third"]);
  });

  it("gives the console back", () => {
    const { out, restore, sent } = setup();
    restore();
    out.warn("after");
    expect(sent).toEqual([]);
  });
});

describe("formatLogArgs", () => {
  it.each([
    [["a", 1, { b: [2] }, null, undefined], 'a 1 {"b":[2]} null undefined'],
    [[Object.assign(new Error("m"), { stack: undefined })], "Error: m"],
  ])("%j", (args, text) => {
    expect(formatLogArgs(args)).toBe(text);
  });

  it("cuts very long messages and copes with cycles", () => {
    const cyclic: Record<string, unknown> = {};
    cyclic.self = cyclic;
    expect(formatLogArgs([cyclic])).toBe("[object Object]");
    expect(formatLogArgs(["x".repeat(10_000)]).length).toBe(4001);
  });
});
