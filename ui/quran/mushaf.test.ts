import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import {
  PACKAGE_JUZ_STARTS,
  PACKAGE_QUARTER_STARTS,
  PAGE_COUNT,
  QUARTER_CORRECTIONS,
  pageOf,
  pageStart,
  quarterLabel,
  quarterOf,
  quarterStarts,
} from "./mushaf";
import { JUZ_STARTS, SURAHS, TOTAL_AYAHS, ayahAt, ayahIndex } from "./surahs";

const display = readFileSync(join(__dirname, "../../data/quran/quran-text.txt"), "utf8").split("\n");
// The text's own quarter marks: a line that opens with «۞» starts a quarter.
const marked = display.flatMap((line, i) => (line.startsWith("\u06DE") ? [i] : []));
// A quarter that opens a surah carries no mark: the surah's heading stands there instead.
const opensSurah = (i: number) => ayahAt(i).ayah === 1;

/** The starts that disagree with the text's marks. */
function disagreements(starts: readonly number[]): number[] {
  const set = new Set(starts);
  return [...starts.filter((s) => !marked.includes(s) && !opensSurah(s)), ...marked.filter((m) => !set.has(m))];
}

describe("hizb quarters", () => {
  it("start exactly where the text marks a quarter, or at a surah's first ayah", () => {
    expect(marked).toHaveLength(199);
    expect(quarterStarts()).toHaveLength(240);
    expect(disagreements(quarterStarts())).toEqual([]);
  });

  it("differ from the package only where the package is off from the text", () => {
    // When a new version of the package agrees with the text, the correction must go.
    expect(disagreements(PACKAGE_QUARTER_STARTS).sort()).toEqual(
      QUARTER_CORRECTIONS.flatMap((c) => [c.from, c.to]).sort(),
    );
  });

  it("put each juz at the start of its hizb pair, as the juz table has them", () => {
    const juzStarts = JUZ_STARTS.map(ayahIndex);
    expect(PACKAGE_JUZ_STARTS).toEqual(juzStarts);
    expect(juzStarts.map((_, j) => quarterStarts()[8 * j])).toEqual(juzStarts);
    expect(juzStarts.map((start) => quarterOf(ayahAt(start)))).toEqual(
      juzStarts.map((_, j) => ({ hizb: 2 * j + 1, quarter: 1 })),
    );
  });

  it.each([
    [1, 1, 1, 1, "الحزب ١"],
    [2, 25, 1, 1, "الحزب ١"],
    [2, 26, 1, 2, "ربع الحزب ١"],
    [2, 255, 5, 1, "الحزب ٥"],
    [15, 48, 27, 1, "الحزب ٢٧"],
    [15, 49, 27, 2, "ربع الحزب ٢٧"],
    [36, 1, 44, 4, "ثلاثة أرباع الحزب ٤٤"],
    [114, 6, 60, 4, "ثلاثة أرباع الحزب ٦٠"],
  ])("%i:%i is in quarter %i.%i, «%s»", (surah, ayah, hizb, quarter, label) => {
    const q = quarterOf({ surah, ayah });
    expect(q).toEqual({ hizb, quarter });
    expect(quarterLabel(q, (n) => n.toLocaleString("ar-EG"))).toBe(label);
  });

  it("names the middle of a hizb", () => {
    const half = quarterStarts()[2];
    expect(quarterLabel(quarterOf(ayahAt(half)), String)).toBe("نصف الحزب 1");
    expect(quarterOf(ayahAt(half - 1))).toEqual({ hizb: 1, quarter: 2 });
  });
});

describe("pages", () => {
  it("start each surah on the page the surah table gives", () => {
    expect(SURAHS.map((s) => pageOf({ surah: s.number, ayah: 1 }))).toEqual(SURAHS.map((s) => s.page));
  });

  it.each([
    [1, 1, 1],
    [1, 7, 1],
    [2, 1, 2],
    [2, 252, 41],
    [2, 253, 42],
    [2, 255, 42],
    [114, 6, 604],
  ])("%i:%i is on page %i", (surah, ayah, page) => {
    expect(pageOf({ surah, ayah })).toBe(page);
  });

  it("open on their first ayah, and every page is the page of its first ayah", () => {
    expect([pageStart(1), pageStart(2), pageStart(42), pageStart(604)]).toEqual([
      { surah: 1, ayah: 1 },
      { surah: 2, ayah: 1 },
      { surah: 2, ayah: 253 },
      { surah: 112, ayah: 1 },
    ]);
    const pages = Array.from({ length: PAGE_COUNT }, (_, i) => i + 1);
    expect(pages.map((p) => pageOf(pageStart(p)))).toEqual(pages);
  });

  it.each([0, 605, 1.5, NaN])("has no page %s", (page) => {
    expect(() => pageStart(page)).toThrow(RangeError);
  });

  it("covers every ayah, each page in turn", () => {
    const pages = Array.from({ length: TOTAL_AYAHS }, (_, i) => pageOf(ayahAt(i)));
    const steps = new Set(pages.slice(1).map((page, i) => page - pages[i]));
    expect([...steps].sort()).toEqual([0, 1]);
    expect([pages[0], pages[TOTAL_AYAHS - 1]]).toEqual([1, PAGE_COUNT]);
  });
});
