import { describe, expect, it, vi } from "vitest";
import gazetteer from "../../data/gazetteer/meta.json";
import { hasTimeZone, loadMoreTimeZones, whenTimeZoneLoaded, zoneOffsetMs } from "../timetable";

describe("time zones of the world's towns", () => {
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
    // aliases of the other zones, naming a zone of either set
    expect(zoneOffsetMs(instant, "Africa/Accra")).toBe(0);
    expect(zoneOffsetMs(instant, "Africa/Maseru")).toBe(2 * 3600_000);
    await loadMoreTimeZones();
    expect(zoneOffsetMs(instant, "Asia/Riyadh")).toBe(3 * 3600_000);
  });
});
