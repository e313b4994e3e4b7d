import { azkarStore, type AzkarSettings, type Store } from "../state";
import type { AdhkarCollection, Zikr } from "./collections";

export const FONT_MIN = 16;
export const FONT_MAX = 36;
export const FONT_STEP = 2;
const FONT_DEFAULT = 24;

/** Count so far per entry id of one collection. */
export type Done = Readonly<Record<string, number>>;

const isPlainRecord = (v: unknown): v is Record<string, unknown> =>
  typeof v === "object" && v !== null && !Array.isArray(v);

/** The counts of a collection made in `period`; counts of another period, or unreadable ones, are none. */
export function doneIn(state: AzkarSettings, collectionId: string, period: string): Done {
  const progress: unknown = isPlainRecord(state.progress) ? state.progress[collectionId] : undefined;
  if (!isPlainRecord(progress) || progress.period !== period || !isPlainRecord(progress.done)) return {};
  return progress.done as Done;
}

/** Recitations counted so far for an entry; a missing or unreadable count is 0. */
export function countedOf(done: Done, zikr: Zikr): number {
  const n = done[zikr.id];
  return typeof n === "number" && Number.isFinite(n) ? Math.max(0, Math.min(zikr.count, Math.floor(n))) : 0;
}

export const isFinished = (done: Done, zikr: Zikr) => countedOf(done, zikr) >= zikr.count;

/** Counts one recitation in `period`, never past the entry's count; a new period starts from nothing. */
export function countOne(
  collectionId: string,
  period: string,
  zikr: Zikr,
  store: Store<AzkarSettings> = azkarStore,
): void {
  const done = doneIn(store.get(), collectionId, period);
  const counted = countedOf(done, zikr);
  if (counted >= zikr.count) return;
  store.set((s) => ({
    progress: {
      ...(isPlainRecord(s.progress) ? s.progress : {}),
      [collectionId]: { period, done: { ...done, [zikr.id]: counted + 1 } },
    },
  }));
}

/** Forgets the counts of one collection; the others keep theirs. */
export function resetCollection(collectionId: string, store: Store<AzkarSettings> = azkarStore): void {
  store.set((s) => {
    const progress = { ...(isPlainRecord(s.progress) ? s.progress : {}) };
    delete progress[collectionId];
    return { progress };
  });
}

export function collectionProgress(collection: AdhkarCollection, done: Done) {
  const finished = collection.items.filter((z) => isFinished(done, z)).length;
  const counted = collection.items.reduce((sum, z) => sum + countedOf(done, z), 0);
  return { finished, total: collection.items.length, counted };
}

/** The text size to draw with: a stored value out of range or not a number is brought back in. */
export function fontSizeOf(settings: Pick<AzkarSettings, "fontSize">): number {
  const size = settings.fontSize;
  if (typeof size !== "number" || !Number.isFinite(size)) return FONT_DEFAULT;
  return Math.min(FONT_MAX, Math.max(FONT_MIN, size));
}

/** Changes the text size of every collection by `delta`, within the limits. */
export function changeFontSize(delta: number, store: Store<AzkarSettings> = azkarStore): void {
  store.set((s) => ({ fontSize: fontSizeOf({ fontSize: fontSizeOf(s) + delta }) }));
}
