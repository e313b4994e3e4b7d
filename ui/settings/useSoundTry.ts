import { useCallback, useEffect, useRef, useState } from "react";
import { soundFailureSentence } from "../alerts";
import { listenAdhanSoundError, playAdhan, warnFailure } from "../bridge";
import "./soundTry.css";

/**
 * The settings' "try" buttons: plays a sound and, when the host reports that the chosen
 * sound failed to start, gives the sentence to show under the picker. Only failures after
 * a try count; a scheduled adhan failing meanwhile is the overlay's to report.
 */
export function useSoundTry(): { tryPlay: (sound: string | null) => void; failure: string | null } {
  const [failure, setFailure] = useState<string | null>(null);
  const tried = useRef(false);

  useEffect(() => {
    let live = true;
    const unlisten = listenAdhanSoundError(({ file, silent }) => {
      if (live && tried.current) setFailure(soundFailureSentence(file, silent));
    });
    return () => {
      live = false;
      void unlisten.then((off) => off());
    };
  }, []);

  const tryPlay = useCallback((sound: string | null) => {
    tried.current = true;
    setFailure(null);
    playAdhan(sound).catch(warnFailure("play_adhan"));
  }, []);

  return { tryPlay, failure };
}
