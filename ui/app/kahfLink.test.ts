import { describe, expect, it } from "vitest";
import { kahfTarget } from "./kahfLink";

// Friday 2024-03-15, 14:00 in Makkah (UTC+3).
const NOW = Date.parse("2024-03-15T14:00:00+03:00");
const ZONE = "Asia/Riyadh";

describe("where al-Kahf opens from its reminder", () => {
  it.each([
    ["read in al-Kahf this morning", { surah: 18, ayah: 42, at: Date.parse("2024-03-15T08:10:00+03:00") }, 42],
    ["read in al-Kahf last Friday", { surah: 18, ayah: 42, at: Date.parse("2024-03-08T08:10:00+03:00") }, 1],
    // 21:30 UTC on Thursday is 00:30 on Friday in Makkah
    ["read in al-Kahf after midnight in Makkah's zone", { surah: 18, ayah: 7, at: Date.UTC(2024, 2, 14, 21, 30) }, 7],
    ["read in another surah today", { surah: 2, ayah: 255, at: NOW - 60_000 }, 1],
    ["never read", null, 1],
  ] as const)("%s → ayah %i", (_name, lastRead, ayah) => {
    expect(kahfTarget(lastRead, NOW, ZONE)).toEqual({ surah: 18, ayah });
  });
});
