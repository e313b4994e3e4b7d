// The recitation player: the reciter catalogue, playback, surah downloads and the player bar.
// Other features reach it only through here.
import { registerRecitationPlayer } from "../quran";
import { playRecitation, recitationPlayer, stopRecitation } from "./controls";
import { linkRecitationToHost } from "./hostLink";
import { PlayerBar } from "./PlayerBar";

export { RECITERS, ayahFileName, ayahUrl, downloadKey, reciterById, surahDownloadFiles } from "./reciters";
export type { Reciter, RecitationStyle } from "./reciters";
export { RECITATION_SERVER_URL, RECITATION_SOURCE_NAME } from "./server";
export { playRecitation, replayWithSelectedReciter, stepAyah, stopRecitation, togglePause } from "./controls";
export { cancelSurahDownload, deleteSurahDownload, downloadSurah, localRecitationUrls } from "./downloads";
export { PlayerBar };

/** Creates the page's player and offers it to the Quran reader. */
export function startRecitationPlayer(): () => void {
  recitationPlayer();
  const unlink = linkRecitationToHost(stopRecitation);
  const unregister = registerRecitationPlayer({
    playFrom: (surah, ayah) => void playRecitation(surah, ayah),
    PlayerBar,
  });
  return () => {
    unlink();
    unregister();
  };
}
