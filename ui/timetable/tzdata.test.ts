import { execFileSync } from "node:child_process";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { CITIES } from "../places";
import tzdata from "./tzdata.json";

describe("bundled time-zone subset", () => {
  it("carries every catalogue city's zone by its own name", () => {
    const names = new Set([
      ...tzdata.zones.map((z) => z.split("|")[0]),
      ...tzdata.links.map((l) => l.split("|")[1]),
    ]);
    expect(CITIES.map((c) => c.timeZone).filter((z) => !names.has(z))).toEqual([]);
  });

  it("is what the generator writes from the installed database", () => {
    const script = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "scripts", "gen-tzdata.mjs");
    expect(() => execFileSync(process.execPath, [script, "--check"], { stdio: "pipe" })).not.toThrow();
  });
});
