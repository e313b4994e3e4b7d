// "Did you mean": for a query that matches nothing, the place name nearest to it within one
// or two typing mistakes (a letter missing, extra, wrong, or two letters swapped).
import { CITIES, CITY_ALTERNATE_NAMES } from "./catalogue";
import type { Gazetteer } from "./gazetteer";
import { normalizeArabic } from "./search";

/** Shorter queries are too short to tell a mistake from another name. */
const MIN_LENGTH = 4;
/** From this length on, two mistakes are forgiven; below it, one. */
const TWO_EDITS_FROM = 7;

interface Name {
  /** The name as it is shown and typed back into the search. */
  readonly text: string;
  /** Lower wins between names as near: catalogue cities first, then the most populous. */
  readonly rank: number;
}

interface Entry {
  readonly folded: string;
  /** Which letters (by code modulo 32) the name holds, to pass over far names cheaply. */
  readonly letters: number;
  name: Name;
}

/** Folded names by length, each folded name once with its best-ranked spelling. */
interface NameIndex {
  readonly byLength: Map<number, Entry[]>;
  readonly byName: Map<string, Entry>;
}

function lettersOf(text: string): number {
  let mask = 0;
  for (let i = 0; i < text.length; i++) mask |= 1 << (text.charCodeAt(i) & 31);
  return mask;
}

function addName(index: NameIndex, folded: string, text: string, rank: number) {
  const known = index.byName.get(folded);
  if (known) {
    if (rank < known.name.rank) known.name = { text, rank };
    return;
  }
  const entry: Entry = { folded, letters: lettersOf(folded), name: { text, rank } };
  index.byName.set(folded, entry);
  const sameLength = index.byLength.get(folded.length);
  if (sameLength) sameLength.push(entry);
  else index.byLength.set(folded.length, [entry]);
}

let catalogueIndex: NameIndex | undefined;
const gazetteerIndexes = new WeakMap<Gazetteer, NameIndex>();

function copyIndex(index: NameIndex): NameIndex {
  const copy: NameIndex = { byLength: new Map(), byName: new Map() };
  for (const entry of index.byName.values()) addName(copy, entry.folded, entry.name.text, entry.name.rank);
  return copy;
}

function nameIndex(gazetteer: Gazetteer | null): NameIndex {
  if (!catalogueIndex) {
    const index: NameIndex = { byLength: new Map(), byName: new Map() };
    CITIES.forEach((city, i) => {
      for (const text of [city.name, city.nameEn, ...(CITY_ALTERNATE_NAMES[city.id] ?? [])]) {
        addName(index, normalizeArabic(text), text, i - CITIES.length);
      }
    });
    catalogueIndex = index;
  }
  if (!gazetteer) return catalogueIndex;
  let index = gazetteerIndexes.get(gazetteer);
  if (!index) {
    index = copyIndex(catalogueIndex);
    // the gazetteer is most populous first, so its position ranks it; its search index holds
    // each place's names already folded, in the order of the names themselves
    for (let i = 0; i < gazetteer.places.length; i++) {
      const { place, names } = gazetteer.places[i];
      const texts = [place.nameAr, place.nameEn, ...place.spellings].filter((t) => t !== "");
      names
        .split("\n")
        .slice(1)
        .forEach((folded, k) => addName(index!, folded, texts[k], i));
    }
    gazetteerIndexes.set(gazetteer, index);
  }
  return index;
}

// Two rows of the distance table and the one before them, reused from call to call.
let rows = [new Int32Array(64), new Int32Array(64), new Int32Array(64)];

/**
 * Edits between two texts (insert, delete, replace, swap two neighbours), or more than `limit`
 * as soon as that is certain.
 */
export function editDistance(a: string, b: string, limit: number): number {
  if (Math.abs(a.length - b.length) > limit) return limit + 1;
  if (rows[0].length <= b.length) rows = rows.map(() => new Int32Array(b.length + 1));
  let [before, prev, row] = rows;
  for (let j = 0; j <= b.length; j++) prev[j] = j;
  for (let i = 1; i <= a.length; i++) {
    row[0] = i;
    let best = i;
    for (let j = 1; j <= b.length; j++) {
      const cost = a.charCodeAt(i - 1) === b.charCodeAt(j - 1) ? 0 : 1;
      let d = Math.min(prev[j] + 1, row[j - 1] + 1, prev[j - 1] + cost);
      if (i > 1 && j > 1 && a[i - 1] === b[j - 2] && a[i - 2] === b[j - 1]) d = Math.min(d, before[j - 2] + 1);
      row[j] = d;
      if (d < best) best = d;
    }
    if (best > limit) return limit + 1;
    [before, prev, row] = [prev, row, before];
  }
  return prev[b.length];
}

function bitCount(n: number): number {
  let count = 0;
  for (let m = n; m !== 0; m &= m - 1) count++;
  return count;
}

/**
 * The place name nearest to a query that matched nothing, within one typing mistake (two for
 * a query of seven letters or more); the catalogue's cities first, then the most populous
 * place. Null when no name is that near or the query is too short to judge.
 */
export function suggestName(query: string, gazetteer: Gazetteer | null): string | null {
  const q = normalizeArabic(query);
  if (q.length < MIN_LENGTH) return null;
  const limit = q.length >= TWO_EDITS_FROM ? 2 : 1;
  const index = nameIndex(gazetteer);
  const letters = lettersOf(q);
  let best: { distance: number; name: Name } | null = null;
  for (let length = q.length - limit; length <= q.length + limit; length++) {
    for (const { folded, letters: has, name } of index.byLength.get(length) ?? []) {
      // each mistake brings at most one letter the name does not have
      if (bitCount(letters & ~has) > limit) continue;
      const distance = editDistance(q, folded, best ? Math.min(limit, best.distance) : limit);
      if (distance === 0 || distance > limit) continue;
      if (!best || distance < best.distance || (distance === best.distance && name.rank < best.name.rank)) {
        best = { distance, name };
      }
    }
  }
  return best?.name.text ?? null;
}
