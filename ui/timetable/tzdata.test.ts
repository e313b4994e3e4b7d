import { execFileSync } from "node:child_process";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

describe("bundled time-zone subset", () => {
  it("is what the generator writes from the installed database", () => {
    const script = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "scripts", "gen-tzdata.mjs");
    expect(() => execFileSync(process.execPath, [script, "--check"], { stdio: "pipe" })).not.toThrow();
  });
});
