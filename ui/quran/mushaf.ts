// Pages and hizb quarters of the 604-page Madinah mushaf, from the quran-meta package's tables.
import { HizbQuarterList, JuzList, PageList } from "quran-meta";
import { TOTAL_AYAHS, ayahAt, ayahIndex, type AyahRef } from "./surahs";

export const PAGE_COUNT = 604;
export const QUARTER_COUNT = 240;

/**
 * The package's lists hold 1-based ayah ids between a leading 0 and a trailing end marker;
 * these are the global indexes (0-based) of each entry's first ayah.
 */
function startIndexes(list: readonly number[], count: number, what: string): number[] {
  const starts = list.slice(1, -1).map((id) => id - 1);
  if (starts.length !== count || starts[0] !== 0 || starts.some((s, i) => i > 0 && s <= starts[i - 1])) {
    throw new Error(`quran-meta: ${what} table is not ${count} ascending starts`);
  }
  return starts;
}

/**
 * Quarters the package starts one ayah away from the Madinah mushaf, by global index: the
 * mushaf's text opens the quarter at 15:49 «نَبِّئۡ عِبَادِيٓ» with its quarter mark, the package
 * at 15:50.
 */
export const QUARTER_CORRECTIONS: ReadonlyArray<{ from: number; to: number }> = [
  { from: ayahIndex({ surah: 15, ayah: 50 }), to: ayahIndex({ surah: 15, ayah: 49 }) },
];

export const PACKAGE_QUARTER_STARTS: readonly number[] = startIndexes(HizbQuarterList, QUARTER_COUNT, "quarter");

const QUARTER_STARTS: readonly number[] = PACKAGE_QUARTER_STARTS.map(
  (start) => QUARTER_CORRECTIONS.find((c) => c.from === start)?.to ?? start,
);
const PAGE_STARTS: readonly number[] = startIndexes(PageList, PAGE_COUNT, "page");
/** The juz starts as the package has them, checked in the tests against the juz table. */
export const PACKAGE_JUZ_STARTS: readonly number[] = startIndexes(JuzList, 30, "juz");

/** The number (1-based) of the last entry whose start is not after `index`. */
function entryOf(starts: readonly number[], index: number): number {
  if (!Number.isInteger(index) || index < 0 || index >= TOTAL_AYAHS) {
    throw new RangeError(`ayah index out of range: ${index}`);
  }
  let lo = 0;
  let hi = starts.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (starts[mid] <= index) lo = mid;
    else hi = mid - 1;
  }
  return lo + 1;
}

/** The page (1–604) on which an ayah begins. */
export function pageOf(ref: AyahRef): number {
  return entryOf(PAGE_STARTS, ayahIndex(ref));
}

/** The first ayah on a page (1–604). */
export function pageStart(page: number): AyahRef {
  if (!Number.isInteger(page) || page < 1 || page > PAGE_COUNT) throw new RangeError(`page out of range: ${page}`);
  return ayahAt(PAGE_STARTS[page - 1]);
}

export interface HizbQuarter {
  /** 1–60. */
  hizb: number;
  /** 1 at the hizb's start, then 2, 3, 4 for its quarter, half and three quarters. */
  quarter: number;
}

export function quarterOf(ref: AyahRef): HizbQuarter {
  const n = entryOf(QUARTER_STARTS, ayahIndex(ref)) - 1;
  return { hizb: Math.floor(n / 4) + 1, quarter: (n % 4) + 1 };
}

/** The global indexes of the 240 quarter starts, in order. */
export function quarterStarts(): readonly number[] {
  return QUARTER_STARTS;
}

const QUARTER_NAMES = ["الحزب", "ربع الحزب", "نصف الحزب", "ثلاثة أرباع الحزب"];

/** «الحزب ٥», «ربع الحزب ٥», «نصف الحزب ٥», «ثلاثة أرباع الحزب ٥», the number through `num`. */
export function quarterLabel({ hizb, quarter }: HizbQuarter, num: (n: number) => string): string {
  return `${QUARTER_NAMES[quarter - 1]} ${num(hizb)}`;
}
