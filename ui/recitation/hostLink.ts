import { listenEvent, setRecitationStatus, warnFailure } from "../bridge";
import { surahInfo } from "../quran";
import { recitationPlayerStore, type RecitationPlayerState } from "../state";
import { reciterById } from "./reciters";

/** The tray's line about the recitation under its tooltip; null while nothing is recited. */
export function trayRecitationText(player: RecitationPlayerState): string | null {
  if (player.status === "idle" || player.surah === null) return null;
  const what = `سورة ${surahInfo(player.surah).name} بصوت ${reciterById(player.reciterId).name}`;
  return player.status === "paused" ? `التلاوة متوقفة مؤقتاً: ${what}` : `يُتلى الآن: ${what}`;
}

/**
 * Tells the host what is recited (the tray names it and offers to stop it, also with the
 * window closed) and stops the recitation when the host asks: the tray's item, or an adhan.
 */
export function linkRecitationToHost(stop: () => void): () => void {
  let sent: string | null = null;
  const unsubscribe = recitationPlayerStore.subscribe(() => {
    const text = trayRecitationText(recitationPlayerStore.get());
    if (text === sent) return; // a new ayah or a moment of loading says nothing new
    sent = text;
    setRecitationStatus(text).catch(warnFailure("telling the tray about the recitation"));
  });
  const unlisten = listenEvent("recitation-stop", () => stop());
  return () => {
    unsubscribe();
    void unlisten.then((off) => off());
  };
}
