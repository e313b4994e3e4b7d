// The update checks of this run: the automatic ones and those asked for on the credits page
// share one record of the last check, which the overlay and the credits page both read.

import { MemoryStore } from "../state";
import type { UpdateOffer } from "../bridge";
import packageInfo from "../package.json";

/** The version of this build. */
export const APP_VERSION: string = packageInfo.version;

// The host's answer when a package manager, not the app, installs updates.
const PACKAGE_MANAGER_ANSWER = "updated by the system's package manager";

export interface UpdateCheck {
  /** When the last check ended, ms since the epoch; null before the first. */
  at: number | null;
  /** "current": no newer release; "available": `offer`; "failed": no answer (no network, …). */
  outcome: "current" | "available" | "failed" | null;
  offer: UpdateOffer | null;
  running: boolean;
  /** False once the host said that a package manager installs the updates. */
  selfUpdating: boolean;
}

export const updateCheckStore = new MemoryStore<UpdateCheck>({
  at: null,
  outcome: null,
  offer: null,
  running: false,
  selfUpdating: true,
});

/** One check through `check`; the result lands in the store and is returned. */
export async function runUpdateCheck(
  check: () => Promise<UpdateOffer | null>,
  now: () => number = Date.now,
): Promise<UpdateOffer | null> {
  updateCheckStore.set({ running: true });
  try {
    const offer = await check();
    updateCheckStore.set({ at: now(), outcome: offer ? "available" : "current", offer, running: false });
    return offer;
  } catch (error) {
    const packaged = String(error instanceof Error ? error.message : error).includes(PACKAGE_MANAGER_ANSWER);
    updateCheckStore.set({ at: now(), outcome: "failed", offer: null, running: false, selfUpdating: !packaged });
    return null;
  }
}
