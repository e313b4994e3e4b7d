import { MemoryStore, PersistedStore } from "./store";

// Sixth entry of the reciter catalogue; the Quran player's catalogue carries the same id.
export const DEFAULT_RECITER_ID = "alafasy";

export interface AzkarSettings {
  /** Text size in pixels, 16 to 36. */
  fontSize: number;
}

export interface AyahPosition {
  surah: number;
  ayah: number;
}

/** A position and when it was recorded, in milliseconds since the Unix epoch. */
export interface StampedPosition extends AyahPosition {
  at: number;
}

export interface QuranState {
  fontSize: number;
  lastRead: StampedPosition | null;
  /** Newest first; each position at most once. */
  bookmarks: StampedPosition[];
  reciterId: string;
  /** Download keys ("reciter:surah") of completed surah downloads, in completion order. */
  downloaded: string[];
  followPlayback: boolean;
}

export interface AzkarProgress {
  /** Count so far per collection id + ":" + entry id; a missing key counts as 0. */
  done: Record<string, number>;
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

export const azkarStore = new PersistedStore<AzkarSettings>(AZKAR_KEY, { fontSize: 24 });

export const quranStore = new PersistedStore<QuranState>(QURAN_KEY, {
  fontSize: 30,
  lastRead: null,
  bookmarks: [],
  reciterId: DEFAULT_RECITER_ID,
  downloaded: [],
  followPlayback: true,
});

// Memory only: counts, progress and playback start afresh with every run.
export const azkarProgressStore = new MemoryStore<AzkarProgress>({ done: {} });

export const recitationDownloadsStore = new MemoryStore<RecitationDownloads>({ active: {} });

export const recitationPlayerStore = new MemoryStore<RecitationPlayerState>({
  status: "idle",
  surah: null,
  ayah: null,
  reciterId: null,
  error: null,
});
