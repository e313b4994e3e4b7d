import { KHATMAH_LINK } from "../alerts";
import { listenOpenUrl } from "../bridge";
import { MemoryStore } from "../state";

/** Counts the clicks on khatmah reminders; the shell shows today's portion for each. */
export const khatmahLinkStore = new MemoryStore({ requests: 0 });

/** Follows the khatmah reminder's link; resolves once listening. */
export function listenQuranLinks(): Promise<() => void> {
  return listenOpenUrl((url) => {
    if (url === KHATMAH_LINK) khatmahLinkStore.set(({ requests }) => ({ requests: requests + 1 }));
  });
}
