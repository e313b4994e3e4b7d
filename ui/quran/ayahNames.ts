import { normalizeSearchText } from "./normalize.mjs";

/** An ayah, or a short run of ayahs, known by a name. */
export interface NamedAyahs {
  name: string;
  surah: number;
  from: number;
  /** The last ayah of the run; equal to `from` for one ayah. */
  to: number;
}

// The names readers use for well-known ayahs, as they are commonly cited.
export const AYAH_NAMES: readonly NamedAyahs[] = [
  { name: "آية الكرسي", surah: 2, from: 255, to: 255 },
  { name: "آية الدين", surah: 2, from: 282, to: 282 },
  { name: "خواتيم البقرة", surah: 2, from: 285, to: 286 },
  { name: "آية الصيام", surah: 2, from: 183, to: 183 },
  { name: "آية المباهلة", surah: 3, from: 61, to: 61 },
  { name: "آية المواريث", surah: 4, from: 11, to: 12 },
  { name: "آية الكلالة", surah: 4, from: 176, to: 176 },
  { name: "آية الوضوء", surah: 5, from: 6, to: 6 },
  { name: "آية السيف", surah: 9, from: 5, to: 5 },
  { name: "آية النور", surah: 24, from: 35, to: 35 },
  { name: "آية الحجاب", surah: 33, from: 53, to: 53 },
  { name: "أواخر الحشر", surah: 59, from: 22, to: 24 },
];

// Words that only say "ayah" or "the last ayahs of", so a name is found with or without them.
const LEADING = /^(?:ايه|ايات|اخر|اواخر|خواتيم|خواتم)\s+/;

const keys = AYAH_NAMES.map((n) => normalizeSearchText(n.name).replace(LEADING, ""));

/**
 * Named ayahs the query asks for: after "آية" (or "خواتيم" …) the start of a name is enough
 * (three letters at least); without it the whole name, so a common word such as "الدين" typed
 * alone brings only the ayah of that exact name.
 */
export function searchAyahNames(query: string): NamedAyahs[] {
  const full = normalizeSearchText(query);
  const q = full.replace(LEADING, "");
  if (q.length < 3) return [];
  const withArticle = q.startsWith("ال") ? q : `ال${q}`;
  const typed = q !== full;
  return AYAH_NAMES.filter((_, i) =>
    typed ? keys[i].startsWith(q) || keys[i].startsWith(withArticle) : keys[i] === q || keys[i] === withArticle,
  );
}
