import { useEffect, useState } from "react";
import { confirmDialog, isShellAvailable } from "../bridge";
import { surahInfo, type PlayerBarProps } from "../quran";
import { quranStore, recitationDownloadsStore, recitationPlayerStore, settingsStore, useStore } from "../state";
import { toNumerals } from "../timetable";
import { Icon } from "../widgets/Icon";
import { playRecitation, replayWithSelectedReciter, stepAyah, stopRecitation, togglePause } from "./controls";
import {
  cancelSurahDownload,
  deleteSurahDownload,
  downloadSurah,
  partialDownloadsStore,
  refreshPartialDownload,
} from "./downloads";
import { recitationErrorSurahStore } from "./player";
import { PracticePanel } from "./PracticePanel";
import { RECITERS, downloadKey, reciterById } from "./reciters";
import { RECITATION_SOURCE_NAME } from "./server";
import "./recitation.css";

/** The recitation controls at the foot of the reader, for the surah open there. */
export function PlayerBar({ surah, ayah: startAyah, open }: PlayerBarProps) {
  const { reciterId, downloaded } = useStore(quranStore);
  const { active } = useStore(recitationDownloadsStore);
  const player = useStore(recitationPlayerStore);
  const { numerals } = useStore(settingsStore);
  const { partial: partials } = useStore(partialDownloadsStore);
  const [sheet, setSheet] = useState(false);

  const reciter = reciterById(reciterId);
  const key = downloadKey(reciterId, surah);
  const downloadedHere = downloaded.includes(key);
  const progress = active[key];
  const busy = player.status !== "idle";
  const here = busy && player.surah === surah;
  const elsewhere = busy && player.surah !== null && player.surah !== surah;
  const percent = progress ? Math.round((progress.done / Math.max(1, progress.total)) * 100) : 0;
  const running = progress !== undefined && !progress.error;
  // What a cancelled or failed download left on disk: offered for resuming or deleting.
  const partial = !downloadedHere && !progress ? partials[key] : undefined;

  useEffect(() => {
    if (isShellAvailable() && !downloadedHere && !running) void refreshPartialDownload(reciterId, surah);
  }, [reciterId, surah, downloadedHere, running]);

  const { surah: errorSurah } = useStore(recitationErrorSurahStore);
  // A recitation's note or error shows where it played, not in every surah's bar.
  const playerError = here || errorSurah === surah ? player.error : null;
  const error = playerError ?? progress?.error ?? null;
  let status: string;
  if (error) status = error;
  else if (elsewhere) status = `يُتلى الآن: سورة ${surahInfo(player.surah!).name} · اضغط للانتقال`;
  else if (here && player.status === "loading") status = "جارٍ التحميل…";
  else if (here) status = player.ayah === 0 ? "البسملة" : `الآية ${toNumerals(player.ayah ?? 1, numerals)}`;
  else if (progress) status = `تحميل السورة ${toNumerals(percent, numerals)}٪`;
  else if (downloadedHere) status = "محمّلة · تعمل بدون إنترنت";
  else if (partial)
    status = `محمّلة جزئيًا · ${toNumerals(partial.present, numerals)} من ${toNumerals(partial.total, numerals)}`;
  else status = "عبر الإنترنت";

  const onInfo = () => {
    if (elsewhere) open({ surah: player.surah!, ayah: Math.max(1, player.ayah ?? 1) });
    else setSheet(true);
  };

  const onDeletePartial = async () => {
    const question = `حذف ما حُمّل من سورة ${surahInfo(surah).name} بصوت ${reciter.name}؟`;
    if (await confirmDialog(question)) await deleteSurahDownload(reciterId, surah);
  };

  const onDownload = async () => {
    if (running) {
      if (await confirmDialog("إيقاف التحميل؟")) cancelSurahDownload(reciterId, surah);
    } else if (progress) {
      // the failure is still shown: nothing until it clears
    } else if (downloadedHere) {
      const question = `حذف تحميل سورة ${surahInfo(surah).name} بصوت ${reciter.name}؟ يمكنك الاستماع لها عبر الإنترنت بعد الحذف.`;
      if (await confirmDialog(question)) await deleteSurahDownload(reciterId, surah);
    } else {
      await downloadSurah(reciterId, surah);
    }
  };

  return (
    <div className="player-bar">
      <button type="button" className="player-info" onClick={onInfo}>
        <span className="player-reciter">
          <Icon name="headphones" size={16} />
          <b>{reciter.name}</b>
          {/* a reciter with two recordings: which of them plays */}
          {reciter.style && RECITERS.some((r) => r !== reciter && r.name === reciter.name) && (
            <span className="player-style">{reciter.style}</span>
          )}
          <Icon name="chevron" size={12} />
        </span>
        <span className={error ? "small player-status error" : "small player-status"}>{status}</span>
      </button>
      {here && (
        <button type="button" className="icon-plain" aria-label="الآية السابقة" onClick={() => stepAyah(-1)}>
          <Icon name="prev" size={18} />
        </button>
      )}
      <button
        type="button"
        className="play-btn"
        aria-label="تشغيل"
        onClick={() => (here ? togglePause() : void playRecitation(surah, startAyah))}
      >
        {here && player.status === "loading" ? (
          <span className="spinner" />
        ) : (
          <Icon name={here && player.status === "playing" ? "pause" : "play"} size={22} />
        )}
      </button>
      {here && (
        <button type="button" className="icon-plain" aria-label="الآية التالية" onClick={() => stepAyah(1)}>
          <Icon name="next" size={18} />
        </button>
      )}
      {busy && (
        <button type="button" className="icon-plain" aria-label="إيقاف" onClick={stopRecitation}>
          <Icon name="stop" size={18} />
        </button>
      )}
      {isShellAvailable() && !busy && partial && (
        <button
          type="button"
          className="icon-plain"
          aria-label="حذف الملفات المحمّلة"
          title="حذف الملفات المحمّلة"
          onClick={() => void onDeletePartial()}
        >
          <Icon name="trash" size={18} />
        </button>
      )}
      {isShellAvailable() && !busy && (
        <button
          type="button"
          className="icon-plain download-btn"
          aria-label={partial ? "متابعة التحميل" : "تحميل السورة"}
          title={partial ? "متابعة تحميل السورة من حيث توقّف" : "تحميل السورة للاستماع بدون إنترنت"}
          onClick={() => void onDownload()}
        >
          {running ? (
            <b className="download-percent">{toNumerals(percent, numerals)}٪</b>
          ) : downloadedHere ? (
            <Icon name="downloaded" size={20} className="accent" />
          ) : (
            <Icon name="download" size={20} />
          )}
        </button>
      )}
      {sheet && <ReciterSheet surah={surah} onClose={() => setSheet(false)} />}
    </div>
  );
}

function ReciterSheet({ surah, onClose }: { surah: number; onClose(): void }) {
  const { reciterId, followPlayback } = useStore(quranStore);
  const chosen = reciterById(reciterId).id;
  const choose = (id: string) => {
    quranStore.set({ reciterId: id });
    onClose();
    replayWithSelectedReciter();
  };
  return (
    <div className="sheet-backdrop" onClick={onClose}>
      <div className="sheet" role="dialog" aria-label="اختر القارئ" onClick={(e) => e.stopPropagation()}>
        <b className="sheet-title">اختر القارئ</b>
        {RECITERS.map((r) => (
          <button type="button" key={r.id} className="sheet-row" data-reciter={r.id} onClick={() => choose(r.id)}>
            <span className="row-label">
              {r.id === chosen ? <b>{r.name}</b> : <span>{r.name}</span>}
              {r.style && <span className="small">{r.style}</span>}
            </span>
            {r.id === chosen && <Icon name="check" size={18} className="accent" />}
          </button>
        ))}
        <label className="sheet-row follow-row">
          <span className="row-label">تمرير الصفحة مع الآية التي تُتلى</span>
          <input
            type="checkbox"
            checked={followPlayback}
            onChange={(e) => quranStore.set({ followPlayback: e.target.checked })}
          />
        </label>
        <PracticePanel surah={surah} />
        <p className="small sheet-note">التلاوات من {RECITATION_SOURCE_NAME}، تُشغَّل عبر الإنترنت أو بعد تحميل السورة.</p>
      </div>
    </div>
  );
}
