import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it, vi } from "vitest";
import { CopyTextLoader, QuranDataLoader, QuranText } from "./data";
import { normalizeSearchText } from "./normalize.mjs";
import {
  JUZ_STARTS,
  PLACE_LABELS,
  SURAHS,
  TOTAL_AYAHS,
  ayahAt,
  ayahIndex,
  hasBismillah,
  juzOf,
  stripAyahNumber,
  surahInfo,
} from "./surahs";

const asset = (file: string) => readFileSync(join(__dirname, "../../data/quran", file), "utf8");
const display = asset("quran-text.txt").split("\n");
const index = asset("search-index.txt").split("\n");
const text = new QuranText(display);
// The published text, to check that no letter or mark was changed.
const published: string[] = JSON.parse(
  readFileSync(join(__dirname, "../node_modules/@ghoran/text/json/quran-text-hafs.json"), "utf8"),
);
const arabicIndic = (n: number) => String(n).replace(/[0-9]/g, (d) => String.fromCharCode(0x660 + Number(d)));

describe("surah and juz tables", () => {
  it("count 6236 ayahs in 114 surahs, 86 Makkan and 28 Madinan, and 30 juz", () => {
    expect(SURAHS.reduce((sum, s) => sum + s.ayahs, 0)).toBe(TOTAL_AYAHS);
    expect(SURAHS.map((s) => s.number)).toEqual(Array.from({ length: 114 }, (_, i) => i + 1));
    expect(SURAHS.filter((s) => s.place === "makkah")).toHaveLength(86);
    expect(JUZ_STARTS.map((j) => j.juz)).toEqual(Array.from({ length: 30 }, (_, i) => i + 1));
    expect([surahInfo(35).name, surahInfo(76).name, PLACE_LABELS[surahInfo(2).place]]).toEqual([
      "فاطر",
      "الانسان",
      "مدنية",
    ]);
  });

  it.each([
    [{ surah: 1, ayah: 1 }, 0],
    [{ surah: 2, ayah: 1 }, 7],
    [{ surah: 2, ayah: 255 }, 261],
    [{ surah: 114, ayah: 6 }, 6235],
  ])("%o is ayah %i, and back", (ref, i) => {
    expect(ayahIndex(ref)).toBe(i);
    expect(ayahAt(i)).toEqual(ref);
  });

  it("rejects an index past the end", () => {
    expect(() => ayahAt(6236)).toThrow("ayah index out of range: 6236");
  });

  it.each([
    [2, 141, 1],
    [2, 142, 2],
    [18, 74, 15],
    [18, 75, 16],
    [114, 6, 30],
  ])("%i:%i lies in juz %i", (surah, ayah, juz) => expect(juzOf({ surah, ayah })).toBe(juz));

  it("has a separate basmala for every surah but 1 and 9", () => {
    expect([1, 2, 9, 114].map(hasBismillah)).toEqual([false, true, false, true]);
  });
});

describe("display text asset", () => {
  it("pairs line i with ayah i, numbered from 1 in each surah", () => {
    expect(display).toHaveLength(TOTAL_AYAHS);
    for (const s of SURAHS) {
      const verses = text.surahVerses(s.number);
      expect(verses).toHaveLength(s.ayahs);
      expect(verses[s.ayahs - 1].endsWith(`\u00A0${arabicIndic(s.ayahs)}`)).toBe(true);
    }
    expect(normalizeSearchText(text.ayahText({ surah: 2, ayah: 255 }))).toMatch(/^الله لا اله الا هو .* 255$/);
  });

  it("keeps every letter and mark of the published text, and no-break spaces only after the quarter-hizb sign", () => {
    const marked = display.filter((l) => l.startsWith("۞\u00A0"));
    expect(marked).toHaveLength(199);
    for (const line of display) {
      expect(stripAyahNumber(line).replace(/^۞\u00A0/, "")).not.toMatch(/[\u00A0\n\r\t]| {2}|^ | $/);
    }
    const letters = (l: string) => l.replace(/[\s\u00A0]/g, "");
    expect(display.map((l) => letters(stripAyahNumber(l)))).toEqual(published.map(letters));
    expect(display.filter((l) => /\u06E9\u00A0[٠-٩]+$/.test(l))).toHaveLength(15);
  });

  it("opens with the basmala, which is 1:1 without its number", () => {
    expect(text.bismillah).toBe(published[0]);
    expect(normalizeSearchText(text.bismillah)).toBe("بسم الله الرحمن الرحيم");
    expect(display[0]).toBe(`${text.bismillah}\u00A0١`);
  });

  it("strips only a number behind a no-break space", () => {
    expect(stripAyahNumber("قَالَ ٣")).toBe("قَالَ ٣");
    expect(stripAyahNumber("قَالَ\u00A012")).toBe("قَالَ\u00A012");
  });
});

describe("search index asset", () => {
  it("has 6236 lines of the plain alphabet, already normalised", () => {
    expect(index).toHaveLength(TOTAL_AYAHS);
    for (const line of index) {
      expect(line).toMatch(/^[ ءابتثجحخدذرزسشصضطظعغفقكلمنهوي]+$/);
      expect(normalizeSearchText(line)).toBe(line);
    }
  });

  it("pairs each line with the same ayah as the display text", () => {
    // The two spellings differ, but both start each ayah with the same first letters.
    expect(index[0]).toBe(normalizeSearchText(display[0]).replace(/ 1$/, ""));
    expect(index[261].startsWith("الله لا اله الا هو الحي القيوم")).toBe(true);
    expect(index[6235]).toBe("من الجنه والناس");
  });
});

describe("standard text asset", () => {
  const standard = asset("copy-text.txt").split("\n");

  it("has the same ayahs as the index line for line, in standard Unicode", () => {
    expect(standard).toHaveLength(TOTAL_AYAHS);
    expect(standard.filter((line, i) => normalizeSearchText(line) !== index[i])).toEqual([]);
    // none of the signs the display text uses for its font: alef wasla, its sukun, open tanween
    expect(standard.filter((line) => /\u0671|\u06E1|\u065E|\u0656|\u06DF|\u00A0/.test(line))).toEqual([]);
    // the package's text letter for letter; only no-break spaces became spaces
    const simple: string[] = JSON.parse(
      readFileSync(join(__dirname, "../node_modules/@ghoran/text/json/quran-text-tanzil-simple-min.json"), "utf8"),
    );
    expect(standard).toEqual(simple.map((line) => line.replaceAll("\u00A0", " ")));
  });

  it("is fetched once, and again after a failure", async () => {
    let fail = true;
    const fetchAsset = vi.fn(async () => {
      if (fail) throw new Error("offline");
      return standard.join("\n");
    });
    const loader = new CopyTextLoader(fetchAsset, "c");
    await expect(loader.load()).rejects.toThrow("offline");
    expect(loader.current()).toBeNull();
    fail = false;
    const [a, b] = await Promise.all([loader.load(), loader.load()]);
    expect(a).toBe(b);
    expect(loader.current()?.[6235]).toBe(standard[6235]);
    await loader.load();
    expect(fetchAsset).toHaveBeenCalledTimes(2);
  });
});

describe("loading", () => {
  const spellings = asset("search-spellings.txt");
  const assets: Record<string, string> = { t: display.join("\n"), i: index.join("\n"), s: spellings };
  const urls = { text: "t", index: "i", spellings: "s" };

  it("fetches the three assets once, for any number of callers", async () => {
    const fetchAsset = vi.fn(async (url: string) => assets[url]);
    const loader = new QuranDataLoader(fetchAsset, urls);
    expect(loader.current()).toBeNull();
    const [a, b] = await Promise.all([loader.load(), loader.load()]);
    expect(a).toBe(b);
    expect(fetchAsset.mock.calls.map((c) => c[0]).sort()).toEqual(["i", "s", "t"]);
    expect(loader.current()?.search[6235]).toBe("من الجنه والناس");
    expect(await loader.load()).toBe(a);
    expect(loader.current()?.spellings).toHaveLength(TOTAL_AYAHS);
    expect(fetchAsset).toHaveBeenCalledTimes(3);
  });

  it("reports a failure and loads again when asked", async () => {
    let fail = true;
    const loader = new QuranDataLoader(async (url) => {
      if (fail) throw new Error("offline");
      return assets[url];
    }, urls);
    await expect(loader.load()).rejects.toThrow("offline");
    expect(loader.state.get()).toMatchObject({ data: null, loading: false, error: "offline" });
    fail = false;
    await loader.load();
    expect(loader.state.get()).toMatchObject({ loading: false, error: null });
    expect(loader.current()?.text.verses).toHaveLength(TOTAL_AYAHS);
  });

  it("refuses an asset with a missing line", async () => {
    const loader = new QuranDataLoader(async (url) => (url === "t" ? display.slice(1).join("\n") : assets[url]), urls);
    await expect(loader.load()).rejects.toThrow("Quran text has 6235 lines");
  });
});
