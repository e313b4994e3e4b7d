import { execFileSync } from "node:child_process";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it, vi } from "vitest";
import { CITIES } from "../places";
import gazetteer from "../../data/gazetteer/meta.json";
import tzdata from "./tzdata.json";
import { hasTimeZone, loadMoreTimeZones, whenTimeZoneLoaded, zoneOffsetMs } from "./zone";

describe("bundled time-zone subset", () => {
  it("carries every catalogue city's zone by its own name", () => {
    const names = new Set([
      ...tzdata.zones.map((z) => z.split("|")[0]),
      ...tzdata.links.map((l) => l.split("|")[1]),
    ]);
    expect(CITIES.map((c) => c.timeZone).filter((z) => !names.has(z))).toEqual([]);
  });

  it("resolves every gazetteer zone once the other zones are loaded, and not before", async () => {
    const beyond = gazetteer.zones.filter((z) => !hasTimeZone(z));
    expect(beyond).toContain("Asia/Tokyo");
    expect(whenTimeZoneLoaded("Asia/Riyadh")).toBeNull();
    // an unknown zone counts as the machine's until its rules arrive
    const instant = Date.UTC(2024, 6, 1, 12);
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(zoneOffsetMs(instant, "Asia/Tokyo")).toBe(zoneOffsetMs(instant, null));
    expect(warn).toHaveBeenCalledOnce();
    warn.mockRestore();
    await whenTimeZoneLoaded("Asia/Tokyo");
    expect(gazetteer.zones.filter((z) => !hasTimeZone(z))).toEqual([]);
    expect(zoneOffsetMs(instant, "Asia/Tokyo")).toBe(9 * 3600_000);
    expect(zoneOffsetMs(instant, "America/Phoenix")).toBe(-7 * 3600_000);
    expect(zoneOffsetMs(Date.UTC(2024, 0, 15), "America/Santiago")).toBe(-3 * 3600_000);
    await loadMoreTimeZones();
    expect(zoneOffsetMs(instant, "Asia/Riyadh")).toBe(3 * 3600_000);
  });

  it("is what the generator writes from the installed database", () => {
    const script = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "scripts", "gen-tzdata.mjs");
    expect(() => execFileSync(process.execPath, [script, "--check"], { stdio: "pipe" })).not.toThrow();
  });
});
