import { isBool, isNumber, isString, numberIn, oneOf, orNull, record, when, wholeIn, type Rule } from "./recordRules";
import { MemoryStore, PersistedStore, isRecord, type KeyValueStorage } from "./store";

// Sixth entry of the reciter catalogue; the Quran player's catalogue carries the same id.
export const DEFAULT_RECITER_ID = "alafasy";

/** One collection's counts and the period they belong to. */
export interface CollectionProgress {
  /** Which stretch of the day the counts were made in (see the adhkar feature's periods). */
  period: string;
  /** Count so far per entry id; a missing id counts as 0. */
  done: Record<string, number>;
}

export interface AzkarSettings {
  /** Text size in pixels, 16 to 36. */
  fontSize: number;
  /** Per collection id; counts of another period than the current one count as nothing. */
  progress: Record<string, CollectionProgress>;
}

export interface AyahPosition {
  surah: number;
  ayah: number;
}

/** A position and when it was recorded, in milliseconds since the Unix epoch. */
export interface StampedPosition extends AyahPosition {
  at: number;
}

/** Repetition for memorising, applied by the recitation player. */
export interface PracticeSettings {
  /** Times each ayah is heard, 1 to 10; 0 repeats it until the user moves on. */
  ayahRepeat: number;
  /** A stretch of one surah recited on its own, or null for the whole surah. */
  range: { surah: number; from: number; to: number } | null;
  /** Times the range is heard, 1 to 10; 0 without end. */
  rangeRepeat: number;
  /** Silence before an ayah or the range is heard again, 0 to 10 seconds. */
  pauseSeconds: number;
  /** After the range's last hearing: stop, or go on to the end of the surah. */
  after: "range" | "surah";
  /** Stop the recitation this many minutes after it starts: 0 (never), 15, 30 or 60. */
  sleepMinutes: number;
}

export const DEFAULT_PRACTICE: PracticeSettings = {
  ayahRepeat: 1,
  range: null,
  rangeRepeat: 1,
  pauseSeconds: 0,
  after: "range",
  sleepMinutes: 0,
};

/** A plan to read the Quran to its end: the 604 pages from a start page, in a number of days. */
export interface KhatmahPlan {
  /** The first page of the plan, 1–604. */
  startPage: number;
  /** Days planned, 1 to KHATMAH_MAX_DAYS. */
  days: number;
  /** The plan's first day, as a day number of the place's calendar (days since 1970-01-01). */
  startDay: number;
  /** The last page read through; startPage − 1 before any reading. */
  readThrough: number;
  /** The progress when `day` began: that day's portion stays the same while it is read. */
  dayStart: { day: number; readThrough: number };
  /** The daily reminder, minutes after the place's midnight, or null for none. */
  reminder: number | null;
}

/** A plan read to its end. */
export interface FinishedKhatmah {
  startPage: number;
  days: number;
  startDay: number;
  finishedDay: number;
}

export const KHATMAH_MAX_DAYS = 1000;
/** Finished plans kept, newest first. */
export const KHATMAH_HISTORY = 5;

export interface QuranState {
  fontSize: number;
  lastRead: StampedPosition | null;
  /** Newest first; each position at most once. */
  bookmarks: StampedPosition[];
  reciterId: string;
  /** Download keys ("reciter:surah") of completed surah downloads, in completion order. */
  downloaded: string[];
  followPlayback: boolean;
  practice: PracticeSettings;
  khatmah: KhatmahPlan | null;
  khatmahHistory: FinishedKhatmah[];
}

export interface DownloadProgress {
  done: number;
  total: number;
  error?: string;
}

export interface RecitationDownloads {
  /** Per download key, while running or while its error is shown. */
  active: Record<string, DownloadProgress>;
}

export interface RecitationPlayerState {
  status: "idle" | "loading" | "playing" | "paused";
  surah: number | null;
  /** 0 for the basmala. */
  ayah: number | null;
  reciterId: string | null;
  error: string | null;
}

export const AZKAR_KEY = "noravel-desktop-azkar";
export const QURAN_KEY = "noravel-desktop-quran";

export const azkarStore = new PersistedStore<AzkarSettings>(AZKAR_KEY, { fontSize: 24, progress: {} });

/** The reader's text sizes, in pixels. */
export const QURAN_FONT_SIZES = { min: 20, max: 48 } as const;

const isPosition = (v: unknown) =>
  isRecord(v) && wholeIn(1, 114)(v.surah) && wholeIn(0, 286)(v.ayah) && (v.at === undefined || isNumber(v.at));
function isPractice(v: unknown): boolean {
  if (!isRecord(v)) return false;
  const range = v.range;
  const rangeOk =
    range === null ||
    (isRecord(range) &&
      wholeIn(1, 114)(range.surah) &&
      wholeIn(1, 286)(range.from) &&
      wholeIn(1, 286)(range.to) &&
      (range.from as number) <= (range.to as number));
  return (
    wholeIn(0, 10)(v.ayahRepeat) &&
    wholeIn(0, 10)(v.rangeRepeat) &&
    wholeIn(0, 10)(v.pauseSeconds) &&
    oneOf("range", "surah")(v.after) &&
    oneOf(0, 15, 30, 60)(v.sleepMinutes) &&
    rangeOk
  );
}
const listOf = (test: (v: unknown) => boolean) => (v: unknown) => Array.isArray(v) && v.every(test);
const isDay = (v: unknown) => Number.isInteger(v) && Math.abs(v as number) < 1e6;

// The plan's own fields must hold together; its day mark and reminder may fall back alone.
const isPlanCore = (v: unknown) =>
  isRecord(v) &&
  wholeIn(1, 604)(v.startPage) &&
  wholeIn(1, KHATMAH_MAX_DAYS)(v.days) &&
  isDay(v.startDay) &&
  wholeIn(0, 604)(v.readThrough) &&
  (v.readThrough as number) >= (v.startPage as number) - 1;
const PLAN_RULES = record({
  dayStart: when((v) => isRecord(v) && isDay(v.day) && wholeIn(0, 604)(v.readThrough)),
  reminder: when(orNull(wholeIn(0, 1439))),
});
const khatmahRule: Rule = (value, fallback, path) => {
  if (value === null || !isPlanCore(value)) return when((v) => v === null)(value, fallback, path);
  const plan = value as Record<string, unknown>;
  return PLAN_RULES(value, { dayStart: { day: plan.startDay, readThrough: plan.readThrough }, reminder: null }, path);
};
const isFinished = (v: unknown) =>
  isRecord(v) &&
  wholeIn(1, 604)(v.startPage) &&
  wholeIn(1, KHATMAH_MAX_DAYS)(v.days) &&
  isDay(v.startDay) &&
  isDay(v.finishedDay);
// One damaged entry of the history leaves the others.
const historyRule: Rule = (value, fallback, path) =>
  Array.isArray(value) ? value.filter(isFinished).slice(0, KHATMAH_HISTORY) : when(() => false)(value, fallback, path);

// A wrongly typed field (a list that is not one, a size that is text) would break the Quran
// tab when drawn; it takes its default and the other fields stay.
const QURAN_RULES = record({
  fontSize: when(numberIn(QURAN_FONT_SIZES.min, QURAN_FONT_SIZES.max)),
  lastRead: when(orNull(isPosition)),
  bookmarks: when(listOf(isPosition)),
  reciterId: when(isString),
  downloaded: when(listOf(isString)),
  followPlayback: when(isBool),
  practice: when(isPractice),
  khatmah: khatmahRule,
  khatmahHistory: historyRule,
});

export function createQuranStore(storage?: KeyValueStorage | null): PersistedStore<QuranState> {
  return new PersistedStore<QuranState>(
    QURAN_KEY,
    {
      fontSize: 30,
      lastRead: null,
      bookmarks: [],
      reciterId: DEFAULT_RECITER_ID,
      downloaded: [],
      followPlayback: true,
      practice: DEFAULT_PRACTICE,
      khatmah: null,
      khatmahHistory: [],
    },
    { storage, merge: (defaults, stored) => QURAN_RULES(stored, defaults, "quran") as QuranState },
  );
}

export const quranStore = createQuranStore();

// Memory only: download progress and playback start afresh with every run.

export const recitationDownloadsStore = new MemoryStore<RecitationDownloads>({ active: {} });

export const recitationPlayerStore = new MemoryStore<RecitationPlayerState>({
  status: "idle",
  surah: null,
  ayah: null,
  reciterId: null,
  error: null,
});
