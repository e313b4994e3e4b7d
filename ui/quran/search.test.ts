import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import {
  SEARCH_DISPLAY_LIMIT,
  normalizeSearchText,
  normalizeUthmaniText,
  parseAyahReference,
  searchAyahText,
  searchSurahNames,
} from "./search";
import { SURAHS, ayahAt } from "./surahs";

const asset = (file: string) => readFileSync(join(__dirname, "../../data/quran", file), "utf8").split("\n");
const index = asset("search-index.txt");
const spellings = asset("search-spellings.txt");
const display = asset("quran-text.txt");

describe("normalizeSearchText", () => {
  it.each([
    ["ٱلصَّلَوٰةَ", "الصلوه"],
    ["إِيَّاكَ  نَعۡبُدُ", "اياك نعبد"],
    ["أآإٱ ى ة ؤ ئ ء", "اااا ي ه و ي ء"],
    ["٢:٢٥٥", "2:255"],
    ["  2/255 ", "2 255"],
    ["الرَّحِيمِ\u00A0١", "الرحيم 1"],
    ["قـــال، «نعم»!", "قال نعم"],
    ["Abc ۞ x", "Abc x"],
    // Persian keyboards type keheh and Farsi yeh
    ["کرسی", "كرسي"],
  ])("%s → %s", (input, output) => expect(normalizeSearchText(input)).toBe(output));
});

describe("normalizeUthmaniText", () => {
  it.each([
    ["ذَٰلِكَ ٱلۡكِتَٰبُ", "ذالك الكتاب"],
    ["ءَامَنُواْ", "امنوا"],
    ["يَٰٓأَيُّهَا", "ياايها"],
    ["عَلَىٰ", "علي"],
    ["ٱلسَّمَٰوَٰتِ", "السماوات"],
    ["الحمد لله", "الحمد لله"],
  ])("%s → %s", (input, output) => expect(normalizeUthmaniText(input)).toBe(output));
});

describe("parseAyahReference", () => {
  it.each([
    ["٢:٢٥٥", { surah: 2, ayah: 255 }],
    ["2:255", { surah: 2, ayah: 255 }],
    ["2 255", { surah: 2, ayah: 255 }],
    ["2/255", { surah: 2, ayah: 255 }],
    ["2 : 255", { surah: 2, ayah: 255 }],
    ["البقرة 255", { surah: 2, ayah: 255 }],
    ["سورة البقرة ٢٥٥", { surah: 2, ayah: 255 }],
    ["الفاطر 1", { surah: 35, ayah: 1 }],
    ["آل عمران 7", { surah: 3, ayah: 7 }],
    ["2:287", null],
    ["115:1", null],
    ["2:0", null],
    ["بقرة 255", null],
    ["البقرة", null],
    ["2", null],
  ])("%s → %o", (query, ref) => expect(parseAyahReference(query, SURAHS)).toEqual(ref));
});

describe("searchSurahNames", () => {
  const numbers = (q: string) => searchSurahNames(q, SURAHS).map((s) => s.number);
  it.each([
    ["2", [2]],
    ["٢", [2]],
    ["0", []],
    ["115", []],
    ["سورة الفاتحة", [1]],
    ["البقره", [2]],
    ["الانفال", [8]],
    ["نور", [24]],
    ["ظ", []],
    ["سورة", []],
  ])("%s → %o", (q, expected) => expect(numbers(q)).toEqual(expected));

  it("lists every surah whose name contains the text, in order", () => {
    expect(numbers("الن")).toEqual([4, 16, 24, 27, 53, 78, 79, 110, 114]);
  });
});

describe("searchAyahText", () => {
  const refs = (q: string, limit = SEARCH_DISPLAY_LIMIT) => {
    const r = searchAyahText(index, q, limit);
    return { refs: r.indexes.map((i) => `${ayahAt(i).surah}:${ayahAt(i).ayah}`), total: r.total };
  };

  it("finds the same ayahs with and without diacritics and hamza forms", () => {
    const plain = refs("الحي القيوم");
    expect(plain).toEqual({ refs: ["2:255", "3:2"], total: 2 });
    expect(refs("ٱلۡحَيُّ ٱلۡقَيُّومُۚ")).toEqual(plain);
  });

  it("finds teh marbuta spelled as heh", () => {
    const r = refs("الصلاة");
    expect(r.total).toBeGreaterThan(40);
    expect(r.refs[0]).toBe("2:3");
    expect(r.total).toBe(refs("الصلاه").total);
  });

  it("falls back to ayahs holding every word when the phrase occurs nowhere", () => {
    expect(refs("القيوم الحي")).toEqual({ refs: ["2:255", "3:2"], total: 2 });
    expect(refs("حفظهما العظيم")).toEqual({ refs: ["2:255"], total: 1 });
    // one-letter words are dropped from the word pass
    expect(refs("كرسيه و وسع")).toEqual({ refs: ["2:255"], total: 1 });
  });

  it("runs no word pass for a single word of two letters or more", () => {
    expect(refs("ق زلزلتها")).toEqual({ refs: [], total: 0 });
  });

  it("collects up to the limit and counts on", () => {
    const r = searchAyahText(index, "الله", SEARCH_DISPLAY_LIMIT);
    expect(r.indexes).toHaveLength(150);
    expect(r.total).toBe(index.filter((l) => l.includes("الله")).length);
    expect(r.total).toBeGreaterThan(1500);
    expect(r.indexes).toEqual([...r.indexes].sort((a, b) => a - b));
    expect(r.indexes[0]).toBe(0);
  });

  it("needs two letters", () => {
    expect(refs("ب")).toEqual({ refs: [], total: 0 });
    expect(refs("  ")).toEqual({ refs: [], total: 0 });
  });
});

describe("searchAyahText with the other spellings", () => {
  const found = (q: string) =>
    searchAyahText(index, q, SEARCH_DISPLAY_LIMIT, spellings).indexes.map(
      (i) => `${ayahAt(i).surah}:${ayahAt(i).ayah}`,
    );
  // The reader's own line for an ayah, without its number and quarter mark, as a user selects it.
  const pasted = (i: number) => display[i].replace(/\u00A0[٠-٩]+$/, "").replace(/^۞\u00A0/, "");

  it.each([
    // copied from the reader
    ["ذَٰلِكَ ٱلۡكِتَٰبُ", "2:2"],
    ["ٱلَّذِينَ ءَامَنُواْ وَعَمِلُواْ ٱلصَّٰلِحَٰتِ", "2:25"],
    ["يَٰٓأَيُّهَا ٱلنَّاسُ ٱعۡبُدُواْ رَبَّكُمُ", "2:21"],
    ["وَلَا يَـُٔودُهُۥ حِفۡظُهُمَاۚ", "2:255"],
    // typed in common spellings
    ["السموات والارض", "2:164"],
    ["ياايها الناس اعبدوا", "2:21"],
    ["الحمدلله رب العالمين", "1:2"],
    ["الرحمان", "1:1"],
    ["لاإله إلا هو الحي القيوم", "2:255"],
    ["اللهُ نورُ السمواتِ", "24:35"],
    ["بسم الله الرحمن الرحيم", "1:1"],
  ])("%s finds %s", (query, ref) => expect(found(query)).toContain(ref));

  it("finds an ayah from its own displayed line, for every 11th ayah and the short ones", () => {
    const missed: number[] = [];
    for (let i = 0; i < display.length; i++) {
      if (i % 11 !== 0 && display[i].length > 20) continue;
      // the short openings (الٓمٓ) stand in hundreds of ayahs: collect them all
      if (!searchAyahText(index, pasted(i), display.length, spellings).indexes.includes(i)) missed.push(i);
    }
    expect(missed).toEqual([]);
  });

  it("finds the plain-index phrase without the other spellings, as before", () => {
    expect(searchAyahText(index, "ٱلۡكِتَٰبُ لَا رَيۡبَۛ", SEARCH_DISPLAY_LIMIT).indexes.map((i) => ayahAt(i))).toContainEqual({
      surah: 2,
      ayah: 2,
    });
  });
});
