import type { ComponentType } from "react";
import { MemoryStore, recitationPlayerStore, type RecitationPlayerState } from "../state";
import type { AyahRef } from "./surahs";

/** What the reader hands the recitation player's bar. */
export interface PlayerBarProps {
  surah: number;
  /** The ayah being read. */
  ayah: number;
  open(target: AyahRef): void;
}

export interface RecitationHooks {
  /** Starts the recitation of a surah from an ayah. */
  playFrom: ((surah: number, ayah: number) => void) | null;
  /** Drawn under the reader's counter line. */
  PlayerBar: ComponentType<PlayerBarProps> | null;
}

// The recitation player plugs in here, so the reader works with or without it; the player's
// state (which surah and ayah it recites) comes from the shared recitation player store.
export const recitationHooks = new MemoryStore<RecitationHooks>({ playFrom: null, PlayerBar: null });

/** Connects the recitation player to the reader; the returned function disconnects it. */
export function registerRecitationPlayer(hooks: Partial<RecitationHooks>): () => void {
  recitationHooks.set(hooks);
  return () => recitationHooks.set({ playFrom: null, PlayerBar: null });
}

/** The ayah recited now in `surah` (0 during its basmala), or null when another surah or nothing plays. */
export function recitedAyah(player: RecitationPlayerState, surah: number): number | null {
  if (player.status === "idle" || player.surah !== surah || player.ayah === null) return null;
  return player.ayah;
}

export { recitationPlayerStore };
