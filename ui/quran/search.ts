import { normalizeSearchText, normalizeUthmaniText } from "./normalize.mjs";
import type { AyahRef, SurahInfo } from "./surahs";

export { normalizeSearchText, normalizeUthmaniText };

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

// Scanning one joined string with indexOf is several times faster than testing every line.
function join(lines: readonly string[]): JoinedLines {
  const starts: number[] = [];
  let at = 0;
  for (const line of lines) {
    starts.push(at);
    at += line.length + 1;
  }
  return { text: lines.join("\n"), starts };
}

/**
 * The lines search matches against: per ayah its plain spelling and, tab-separated after it, its
 * other spellings (standard spelling, the display text's letters). Built once per data.
 */
class AyahLines {
  readonly lines: readonly string[];
  private joinedLines: JoinedLines | null = null;
  private solidLines: JoinedLines | null = null;
  private readonly solidParts: string[] = [];

  constructor(plain: readonly string[], spellings?: readonly string[]) {
    this.lines = spellings ? plain.map((line, i) => (spellings[i] ? `${line}\t${spellings[i]}` : line)) : plain;
  }

  get joined(): JoinedLines {
    return (this.joinedLines ??= join(this.lines));
  }

  /** Takes the spaces out of the next `count` lines; true while lines are left. */
  unspace(count: number): boolean {
    const from = this.solidParts.length;
    const to = Math.min(this.lines.length, from + count);
    for (let i = from; i < to; i++) this.solidParts.push(this.lines[i].replaceAll(" ", ""));
    return to < this.lines.length;
  }

  /** The same lines without spaces, for words typed together that the text writes apart. */
  get solid(): JoinedLines {
    if (!this.solidLines) {
      while (this.unspace(this.lines.length));
      this.solidLines = join(this.solidParts);
    }
    return this.solidLines;
  }
}

const plainCache = new WeakMap<readonly string[], AyahLines>();
const spellingCache = new WeakMap<readonly string[], AyahLines>();

function ayahLines(plain: readonly string[], spellings?: readonly string[]): AyahLines {
  const cache = spellings ? spellingCache : plainCache;
  const key = spellings ?? plain;
  let lines = cache.get(key);
  if (!lines) {
    lines = new AyahLines(plain, spellings);
    cache.set(key, lines);
  }
  return lines;
}

/**
 * Builds the search's joined lines ahead of the first query (both passes), so the first keystroke
 * does not pay for it. Returns a function that builds the next part, false when all is built.
 */
export function prepareAyahSearch(plain: readonly string[], spellings?: readonly string[]): () => boolean {
  const index = ayahLines(plain, spellings);
  let joined = false;
  return () => {
    if (!joined) {
      joined = !!index.joined;
      return true;
    }
    if (index.unspace(600)) return true;
    return !index.solid;
  };
}

/** Marks the lines holding `needle` that also pass `accept`. */
function mark(
  { text, starts }: JoinedLines,
  needle: string,
  hits: Uint8Array,
  accept: (line: number) => boolean = () => true,
): void {
  let line = 0;
  let pos = text.indexOf(needle);
  while (pos !== -1) {
    while (line + 1 < starts.length && starts[line + 1] <= pos) line++;
    if (!hits[line] && accept(line)) hits[line] = 1;
    if (line + 1 >= starts.length) break;
    pos = text.indexOf(needle, starts[line + 1]);
  }
}

function collect(hits: Uint8Array, limit: number): TextSearchResult {
  const indexes: number[] = [];
  let total = 0;
  for (let i = 0; i < hits.length; i++) {
    if (!hits[i]) continue;
    total++;
    if (indexes.length < limit) indexes.push(i);
  }
  return { indexes, total };
}

/** The query as typed and, when it differs, as the plain spelling of Uthmani text. */
function queryForms(query: string): string[] {
  return [...new Set([normalizeSearchText(query), normalizeUthmaniText(query)])].filter((q) => q.length >= 2);
}

/**
 * Ayahs whose lines contain the normalised query in any of their spellings; when none does, the
 * ayahs that contain it with the spaces left out (words typed together, or apart, unlike the
 * text); when none does either and the query has several words of two letters or more, the
 * ayahs that contain all of those words. `spellings`, when given, holds each ayah's other
 * spellings, tab-separated, line for line with `plain`.
 */
export function searchAyahText(
  plain: readonly string[],
  query: string,
  limit: number,
  spellings?: readonly string[],
): TextSearchResult {
  const forms = queryForms(query);
  if (forms.length === 0) return { indexes: [], total: 0 };
  const index = ayahLines(plain, spellings);
  const hits = new Uint8Array(plain.length);
  for (const q of forms) mark(index.joined, q, hits);
  let result = collect(hits, limit);
  if (result.total > 0) return result;
  for (const q of forms) {
    const solid = q.replaceAll(" ", "");
    // A single short word says too little without its spaces.
    if (solid.length >= 3) mark(index.solid, solid, hits);
  }
  result = collect(hits, limit);
  if (result.total > 0) return result;
  for (const q of forms) {
    const words = q.split(" ").filter((w) => w.length >= 2);
    if (words.length < 2) continue;
    // The longest word is usually the rarest, so it picks the candidate lines.
    const [first, ...others] = [...words].sort((a, b) => b.length - a.length);
    mark(index.joined, first, hits, (line) => others.every((w) => index.lines[line].includes(w)));
  }
  return collect(hits, limit);
}
