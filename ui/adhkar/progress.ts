import { azkarProgressStore, azkarStore, type AzkarProgress, type AzkarSettings, type Store } from "../state";
import type { AdhkarCollection, Zikr } from "./collections";

export const FONT_MIN = 16;
export const FONT_MAX = 36;
export const FONT_STEP = 2;
const FONT_DEFAULT = 24;

/** Key of one entry's count: collection id + ":" + entry id. */
export const progressKey = (collectionId: string, entryId: string) => `${collectionId}:${entryId}`;

/** Recitations counted so far for an entry; a missing key counts as 0. */
export function countedOf(done: AzkarProgress["done"], collectionId: string, zikr: Zikr): number {
  return done[progressKey(collectionId, zikr.id)] ?? 0;
}

export const isFinished = (done: AzkarProgress["done"], collectionId: string, zikr: Zikr) =>
  countedOf(done, collectionId, zikr) >= zikr.count;

/** Counts one recitation, never past the entry's count. */
export function countOne(collectionId: string, zikr: Zikr, store: Store<AzkarProgress> = azkarProgressStore): void {
  const counted = countedOf(store.get().done, collectionId, zikr);
  if (counted >= zikr.count) return;
  store.set((p) => ({ done: { ...p.done, [progressKey(collectionId, zikr.id)]: counted + 1 } }));
}

/** Forgets the counts of one collection; the others keep theirs. */
export function resetCollection(collectionId: string, store: Store<AzkarProgress> = azkarProgressStore): void {
  const prefix = `${collectionId}:`;
  store.set((p) => ({
    done: Object.fromEntries(Object.entries(p.done).filter(([key]) => !key.startsWith(prefix))),
  }));
}

export function collectionProgress(collection: AdhkarCollection, done: AzkarProgress["done"]) {
  const finished = collection.items.filter((z) => isFinished(done, collection.id, z)).length;
  return { finished, total: collection.items.length };
}

/** The text size to draw with: a stored value out of range or not a number is brought back in. */
export function fontSizeOf(settings: AzkarSettings): number {
  const size = settings.fontSize;
  if (typeof size !== "number" || !Number.isFinite(size)) return FONT_DEFAULT;
  return Math.min(FONT_MAX, Math.max(FONT_MIN, size));
}

/** Changes the text size of every collection by `delta`, within the limits. */
export function changeFontSize(delta: number, store: Store<AzkarSettings> = azkarStore): void {
  store.set((s) => ({ fontSize: fontSizeOf({ fontSize: fontSizeOf(s) + delta }) }));
}
