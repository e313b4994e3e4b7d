import { normalizeSearchText } from "./normalize.mjs";
import type { AyahRef, SurahInfo } from "./surahs";

export { normalizeSearchText };

/** The most ayah results one search collects; matches beyond it are only counted. */
export const SEARCH_DISPLAY_LIMIT = 150;

const NUMERIC_REF = /^([0-9]{1,3}) *[: ] *([0-9]{1,3})$/;
const NAMED_REF = /^(?:سوره\s+)?(.+?)\s+([0-9]{1,3})$/;
const SURAH_WORD = /^سوره\s*/;

const normalizedNames = new WeakMap<readonly SurahInfo[], string[]>();

function namesOf(surahs: readonly SurahInfo[]): string[] {
  let names = normalizedNames.get(surahs);
  if (!names) {
    names = surahs.map((s) => normalizeSearchText(s.name));
    normalizedNames.set(surahs, names);
  }
  return names;
}

/** An ayah typed as "2:255", "2 255", "البقرة 255" or "سورة البقرة ٢٥٥"; nothing when it does not exist. */
export function parseAyahReference(query: string, surahs: readonly SurahInfo[]): AyahRef | null {
  const n = normalizeSearchText(query);
  let surah = 0;
  let ayah = 0;
  const numeric = NUMERIC_REF.exec(n);
  const named = numeric ? null : NAMED_REF.exec(n);
  if (numeric) {
    surah = Number(numeric[1]);
    ayah = Number(numeric[2]);
  } else if (named) {
    const part = named[1];
    const bare = part.startsWith("ال") ? part.slice(2) : null;
    const i = namesOf(surahs).findIndex((name) => name === part || name === bare);
    if (i < 0) return null;
    surah = surahs[i].number;
    ayah = Number(named[2]);
  } else {
    return null;
  }
  const info = surahs.find((s) => s.number === surah);
  if (!info || ayah < 1 || ayah > info.ayahs) return null;
  return { surah, ayah };
}

/** Surahs whose name contains the query, or the surah of a typed number, in surah order. */
export function searchSurahNames(query: string, surahs: readonly SurahInfo[]): SurahInfo[] {
  const n = normalizeSearchText(query).replace(SURAH_WORD, "");
  if (!n) return [];
  if (/^[0-9]{1,3}$/.test(n)) {
    const found = surahs.find((s) => s.number === Number(n));
    return found ? [found] : [];
  }
  const names = namesOf(surahs);
  return surahs.filter((_, i) => names[i].includes(n));
}

export interface TextSearchResult {
  /** Global ayah indexes in Quran order, at most the limit. */
  indexes: number[];
  /** Every matching ayah, also those past the limit. */
  total: number;
}

interface JoinedLines {
  text: string;
  /** Offset of each line's first character in `text`. */
  starts: number[];
}

const joinedCache = new WeakMap<readonly string[], JoinedLines>();

// Scanning one joined string with indexOf is several times faster than testing every line.
function joined(lines: readonly string[]): JoinedLines {
  let j = joinedCache.get(lines);
  if (!j) {
    const starts: number[] = [];
    let at = 0;
    for (const line of lines) {
      starts.push(at);
      at += line.length + 1;
    }
    j = { text: lines.join("\n"), starts };
    joinedCache.set(lines, j);
  }
  return j;
}

/** Lines containing `needle` (each once, in order) that also pass `accept`. */
function scan(
  lines: readonly string[],
  needle: string,
  accept: (line: number) => boolean,
  limit: number,
): TextSearchResult {
  const { text, starts } = joined(lines);
  const indexes: number[] = [];
  let total = 0;
  let line = 0;
  let pos = text.indexOf(needle);
  while (pos !== -1) {
    while (line + 1 < starts.length && starts[line + 1] <= pos) line++;
    if (accept(line)) {
      total++;
      if (indexes.length < limit) indexes.push(line);
    }
    if (line + 1 >= starts.length) break;
    pos = text.indexOf(needle, starts[line + 1]);
  }
  return { indexes, total };
}

/**
 * Ayahs whose index line contains the normalised query; when none does and the query has
 * several words of two letters or more, the ayahs that contain all of those words.
 */
export function searchAyahText(lines: readonly string[], query: string, limit: number): TextSearchResult {
  const q = normalizeSearchText(query);
  if (q.length < 2) return { indexes: [], total: 0 };
  const phrase = scan(lines, q, () => true, limit);
  if (phrase.total > 0) return phrase;
  const words = q.split(" ").filter((w) => w.length >= 2);
  if (words.length < 2) return phrase;
  // The longest word is usually the rarest, so it picks the candidate lines.
  const [first, ...others] = [...words].sort((a, b) => b.length - a.length);
  return scan(lines, first, (line) => others.every((w) => lines[line].includes(w)), limit);
}
