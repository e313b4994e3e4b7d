import { CITIES, CITY_ALTERNATE_NAMES, COUNTRY_NAMES, COUNTRY_NAMES_EN, type City } from "./catalogue";

const MARKS = /[\u064B-\u0652\u0640]/g; // tanween, short vowels, shadda, sukun, tatweel
const ALEF_FORMS = /[\u0623\u0625\u0622\u0671]/g;

/** Folds the spelling variants people type interchangeably, so search ignores them. */
export function normalizeArabic(text: string): string {
  return text
    .replace(MARKS, "")
    .replace(ALEF_FORMS, "\u0627")
    .replace(/\u0629/g, "\u0647")
    .replace(/\u0649/g, "\u064A")
    .toLowerCase()
    .trim();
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
