import { CITIES, CITY_ALTERNATE_NAMES, COUNTRY_NAMES, COUNTRY_NAMES_EN, type City } from "./catalogue";

const MARKS = /[\u064B-\u0652\u0640]/g; // tanween, short vowels, shadda, sukun, tatweel
const ALEF_FORMS = /[\u0623\u0625\u0622\u0671]/g;

// Latin letters that are letters of their own rather than a letter with an accent.
const LATIN_SPECIAL: Readonly<Record<string, string>> = {
  ø: "o",
  æ: "ae",
  œ: "oe",
  ß: "ss",
  ł: "l",
  ŀ: "l",
  đ: "d",
  ð: "d",
  þ: "th",
  ı: "i",
  ħ: "h",
  ŧ: "t",
};
const LATIN_ACCENTED = /[\u00C0-\u024F\u1E00-\u1EFF]/g;
const COMBINING_ACCENTS = /[\u0300-\u036F]/g;

/** Folds the spelling variants people type interchangeably, so search ignores them. */
export function normalizeArabic(text: string): string {
  return (
    text
      .replace(MARKS, "")
      .replace(ALEF_FORMS, "\u0627")
      .replace(/\u0629/g, "\u0647")
      .replace(/\u0649/g, "\u064A")
      .toLowerCase()
      // Latin letters lose their accents ("Göteborg" is found as "goteborg", and the other way)
      .replace(LATIN_ACCENTED, (ch) => LATIN_SPECIAL[ch] ?? ch.normalize("NFD"))
      .replace(COMBINING_ACCENTS, "")
      .trim()
  );
}

// The catalogue is fixed, so its searchable texts are folded once.
let index: { city: City; texts: string[] }[] | undefined;

function searchIndex() {
  index ??= CITIES.map((city) => ({
    city,
    texts: [
      city.name,
      COUNTRY_NAMES[city.country] ?? "",
      city.nameEn,
      COUNTRY_NAMES_EN[city.country] ?? "",
      ...(CITY_ALTERNATE_NAMES[city.id] ?? []),
    ]
      .map(normalizeArabic)
      .filter((text) => text !== ""),
  }));
  return index;
}

/**
 * Cities whose Arabic or English name, other spelling, or Arabic or English country name
 * contains the query, in catalogue order.
 */
export function searchCities(query: string): City[] {
  const q = normalizeArabic(query);
  if (q === "") return [...CITIES];
  return searchIndex()
    .filter((e) => e.texts.some((text) => text.includes(q)))
    .map((e) => e.city);
}
