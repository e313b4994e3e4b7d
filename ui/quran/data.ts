import { MemoryStore } from "../state";
import textUrl from "../../data/quran/quran-text.txt?url";
import indexUrl from "../../data/quran/search-index.txt?url";
import spellingsUrl from "../../data/quran/search-spellings.txt?url";
import copyTextUrl from "../../data/quran/copy-text.txt?url";
import { TOTAL_AYAHS, ayahIndex, stripAyahNumber, surahInfo, type AyahRef } from "./surahs";

/** The display lines, one per ayah in Quran order, each ending with its number. */
export class QuranText {
  readonly verses: readonly string[];
  readonly bismillah: string;

  constructor(verses: readonly string[]) {
    if (verses.length !== TOTAL_AYAHS) throw new Error(`Quran text has ${verses.length} lines, not ${TOTAL_AYAHS}`);
    this.verses = verses;
    this.bismillah = stripAyahNumber(verses[0]);
  }

  ayahText(ref: AyahRef): string {
    return this.verses[ayahIndex(ref)];
  }

  surahVerses(surah: number): readonly string[] {
    const first = ayahIndex({ surah, ayah: 1 });
    return this.verses.slice(first, first + surahInfo(surah).ayahs);
  }
}

export interface QuranData {
  text: QuranText;
  /** The search-index lines, line i for ayah i. */
  search: readonly string[];
  /** Each ayah's other spellings for search (standard spelling, the display text's letters), tab-separated. */
  spellings: readonly string[];
}

export interface QuranDataState {
  data: QuranData | null;
  loading: boolean;
  /** Why the last load failed; cleared when a new one starts. */
  error: string | null;
}

export type FetchText = (url: string) => Promise<string>;

async function fetchText(url: string): Promise<string> {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: HTTP ${response.status}`);
  return response.text();
}

function splitAsset(text: string, what: string): string[] {
  const lines = text.split("\n");
  if (lines.length !== TOTAL_AYAHS) throw new Error(`${what} has ${lines.length} lines, not ${TOTAL_AYAHS}`);
  return lines;
}

/**
 * One loader for the text assets: the first request fetches all three in parallel, later
 * requests share that promise. A failed load is reported in the state and may be retried.
 */
export class QuranDataLoader {
  readonly state = new MemoryStore<QuranDataState>({ data: null, loading: false, error: null });
  private pending: Promise<QuranData> | null = null;

  constructor(
    private readonly fetchAsset: FetchText = fetchText,
    private readonly urls = { text: textUrl, index: indexUrl, spellings: spellingsUrl },
  ) {}

  /** The data once loaded, else nothing. */
  readonly current = (): QuranData | null => this.state.get().data;

  readonly load = (): Promise<QuranData> => {
    if (this.pending) return this.pending;
    this.state.set({ loading: true, error: null });
    const { text: t, index: i, spellings: s } = this.urls;
    this.pending = Promise.all([t, i, s].map((url) => this.fetchAsset(url))).then(
      ([text, index, spellings]) => {
        const data = {
          text: new QuranText(splitAsset(text, "Quran text")),
          search: splitAsset(index, "search index"),
          spellings: splitAsset(spellings, "search spellings"),
        };
        this.state.set({ data, loading: false });
        return data;
      },
      (error: unknown) => {
        this.pending = null;
        this.state.set({ loading: false, error: error instanceof Error ? error.message : String(error) });
        throw error;
      },
    );
    return this.pending;
  };
}

export const quranData = new QuranDataLoader();

export const loadQuranData = quranData.load;
export const currentQuranData = quranData.current;

/**
 * The ayahs in standard Unicode, one per line, for the clipboard: fetched when the reader first
 * opens, not with the text the home page and search need.
 */
export class CopyTextLoader {
  readonly state = new MemoryStore<{ lines: readonly string[] | null }>({ lines: null });
  private pending: Promise<readonly string[]> | null = null;

  constructor(
    private readonly fetchAsset: FetchText = fetchText,
    private readonly url: string = copyTextUrl,
  ) {}

  readonly current = (): readonly string[] | null => this.state.get().lines;

  readonly load = (): Promise<readonly string[]> => {
    const lines = this.current();
    if (lines) return Promise.resolve(lines);
    this.pending ??= this.fetchAsset(this.url).then(
      (text) => {
        const lines = splitAsset(text, "standard text");
        this.state.set({ lines });
        return lines;
      },
      (error: unknown) => {
        this.pending = null; // the next copy tries again
        throw error;
      },
    );
    return this.pending;
  };
}

export const copyText = new CopyTextLoader();
