import { createRecitationPlayer, type PlayerDeps, type RecitationPlayer } from "./player";

// One player per page, created with its two audio elements when the page starts.
let player: RecitationPlayer | null = null;

function browserDeps(): PlayerDeps {
  const session = typeof navigator !== "undefined" && "mediaSession" in navigator ? navigator.mediaSession : null;
  return {
    createAudio: () => new Audio(),
    mediaSession: session,
    makeMetadata: typeof MediaMetadata === "function" ? (init) => new MediaMetadata(init) : null,
  };
}

/** The page's player; the first call creates it (with the browser's audio unless told otherwise). */
export function recitationPlayer(deps?: PlayerDeps): RecitationPlayer {
  player ??= createRecitationPlayer(deps ?? browserDeps());
  return player;
}

export const playRecitation = (surah: number, startAyah: number) => recitationPlayer().playRecitation(surah, startAyah);
export const togglePause = () => recitationPlayer().togglePause();
export const stepAyah = (delta: number) => recitationPlayer().stepAyah(delta);
export const stopRecitation = () => recitationPlayer().stopRecitation();
export const replayWithSelectedReciter = () => recitationPlayer().replayWithSelectedReciter();
