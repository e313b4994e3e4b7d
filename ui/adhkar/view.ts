import { listenOpenUrl } from "../bridge";
import { MemoryStore } from "../state";
import { collectionById } from "./collections";

export interface AdhkarView {
  /** Id of the open collection, or null for the list. */
  open: string | null;
  /** Raised by every outside request to show the tab, so the shell can bring it forward. */
  requests: number;
}

// Memory only: the tab starts on the list at every start.
export const adhkarViewStore = new MemoryStore<AdhkarView>({ open: null, requests: 0 });

/** Shows a collection in the adhkar tab (or the list for null); unknown ids are ignored. */
export function openAdhkarCollection(id: string | null): void {
  if (id !== null && !collectionById(id)) return;
  adhkarViewStore.set((v) => ({ open: id, requests: v.requests + 1 }));
}

const LINK_PREFIX = "noravel://azkar/";

/** The collection a reminder's link points at ("noravel://azkar/morning" → "morning"), else null. */
export function collectionOfLink(url: unknown): string | null {
  if (typeof url !== "string" || !url.startsWith(LINK_PREFIX)) return null;
  const id = url.slice(LINK_PREFIX.length);
  return collectionById(id) ? id : null;
}

/** Opens the collection of every reminder link the host reports; resolves once listening. */
export function listenAdhkarLinks(): Promise<() => void> {
  return listenOpenUrl((url) => {
    const id = collectionOfLink(url);
    if (id) openAdhkarCollection(id);
  });
}
