import { useEffect, useState } from "react";
import { resolveSound } from "../alerts";
import { isAdhanPlaying, listenEvent, stopAdhan, warnFailure } from "../bridge";
import { settingsStore, type Settings } from "../state";
import { toNumerals } from "../timetable";
import { Icon } from "../widgets";
import { CheckRow, Row } from "./rows";
import { SoundPicker } from "./SoundPicker";
import { patchAlerts } from "./update";
import { useSoundTry } from "./useSoundTry";

/** Follows whether the host is playing an adhan while the page is open. */
function useAdhanPlaying(): boolean {
  const [playing, setPlaying] = useState(false);
  useEffect(() => {
    let live = true;
    isAdhanPlaying().then((v) => live && setPlaying(v === true), warnFailure("is_adhan_playing"));
    const unlisten = listenEvent<boolean>("adhan-state", (v) => live && setPlaying(v === true));
    return () => {
      live = false;
      void unlisten.then((off) => off());
    };
  }, []);
  return playing;
}

export function SoundSection({ s }: { s: Settings }) {
  const playing = useAdhanPlaying();
  const { tryPlay: play, failure: soundFailure } = useSoundTry();
  const { alerts, numerals } = s;
  return (
    <>
      <h2 className="section-title">الصوت</h2>
      <div className="section">
        <Row label="صوت الأذان">
          <SoundPicker
            label="صوت الأذان"
            value={alerts.adhanSound}
            allowSame={false}
            onChange={(ref) => ref && patchAlerts({ adhanSound: ref })}
          />
        </Row>
        <Row label="صوت أذان الفجر">
          <SoundPicker
            label="صوت أذان الفجر"
            value={alerts.fajrSound}
            allowSame
            onChange={(ref) => patchAlerts({ fajrSound: ref })}
          />
        </Row>
        <Row label="مستوى الصوت">
          <span className="muted small-value">{toNumerals(Math.round(s.volume * 100), numerals)}٪</span>
          <input
            type="range"
            aria-label="مستوى الصوت"
            min={0.1}
            max={1}
            step={0.05}
            value={s.volume}
            onChange={(e) => settingsStore.set({ volume: Number(e.target.value) })}
          />
        </Row>
        <CheckRow
          label="إيقاف الموسيقى والفيديو مؤقتاً أثناء الأذان"
          small="تُستأنف بعد انتهاء الأذان، وتتوقف تلاوة المصحف"
          checked={s.pauseMediaOnAdhan}
          onChange={(pauseMediaOnAdhan) => settingsStore.set({ pauseMediaOnAdhan })}
        />
        <div className="sound-buttons">
          {playing ? (
            <button type="button" className="btn" onClick={() => void stopAdhan().catch(warnFailure("stop_adhan"))}>
              <Icon name="stop" size={18} /> إيقاف
            </button>
          ) : (
            <>
              <button type="button" className="btn" onClick={() => play(resolveSound(alerts.adhanSound, "full"))}>
                <Icon name="play" size={18} /> تجربة الأذان
              </button>
              <button
                type="button"
                className="btn secondary"
                onClick={() => play(resolveSound(alerts.shortSound ?? alerts.adhanSound, "short"))}
              >
                <Icon name="play" size={18} /> تجربة المختصر
              </button>
            </>
          )}
        </div>
        {soundFailure && (
          <p className="sound-error" role="status">
            {soundFailure}
          </p>
        )}
      </div>
    </>
  );
}
