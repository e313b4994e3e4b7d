import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { AYAH_NAMES, searchAyahNames } from "./ayahNames";
import { ayahIndex, surahInfo } from "./surahs";

const index = readFileSync(join(__dirname, "../../data/quran/search-index.txt"), "utf8").split("\n");

describe("searchAyahNames", () => {
  const names = (q: string) => searchAyahNames(q).map((n) => `${n.name} ${n.surah}:${n.from}-${n.to}`);
  it.each([
    ["آية الكرسي", ["آية الكرسي 2:255-255"]],
    ["ايه الكرسى", ["آية الكرسي 2:255-255"]],
    ["آية الكر", ["آية الكرسي 2:255-255"]],
    ["الكرسي", ["آية الكرسي 2:255-255"]],
    ["آية الدين", ["آية الدين 2:282-282"]],
    ["آية الدَّين", ["آية الدين 2:282-282"]],
    ["خواتيم البقرة", ["خواتيم البقرة 2:285-286"]],
    ["آخر البقرة", ["خواتيم البقرة 2:285-286"]],
    ["آية النور", ["آية النور 24:35-35"]],
    // a common word typed alone is not a name's start
    ["الكر", []],
    ["الصلاة", []],
    ["آية", []],
  ])("%s → %o", (q, expected) => expect(names(q)).toEqual(expected));
});

describe("AYAH_NAMES", () => {
  // A word that each named ayah holds, so a wrong number in the table shows.
  const WORDS: Record<string, string> = {
    "آية الكرسي": "كرسيه",
    "آية الدين": "تداينتم",
    "خواتيم البقرة": "امن الرسول",
    "آية الصيام": "الصيام",
    "آية المباهلة": "نبتهل",
    "آية المواريث": "يوصيكم الله",
    "آية الكلالة": "الكلاله",
    "آية الوضوء": "فاغسلوا",
    "آية السيف": "انسلخ",
    "آية النور": "الله نور",
    "آية الحجاب": "حجاب",
    "أواخر الحشر": "عالم الغيب",
  };
  it.each(AYAH_NAMES.map((n) => [n.name, n] as const))("%s points at its ayah", (name, n) => {
    expect(index[ayahIndex({ surah: n.surah, ayah: n.from })]).toContain(WORDS[name]);
    expect(n.to).toBeGreaterThanOrEqual(n.from);
    expect(n.to).toBeLessThanOrEqual(surahInfo(n.surah).ayahs);
  });
});
