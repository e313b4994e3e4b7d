import { memo } from "react";
import { settingsStore, useStore } from "../state";
import { toNumerals } from "../timetable";
import { Icon } from "../widgets/Icon";
import { NOUNS, countPhrase } from "../widgets/countPhrase";
import { quranData } from "./data";
import { PLACE_LABELS, type AyahRef, type SurahInfo } from "./surahs";
import "./quran.css";

/** Numbers in the digits the user chose. */
export function useNumerals(): (value: number | string) => string {
  const { numerals } = useStore(settingsStore);
  return (value) => toNumerals(value, numerals);
}

/** A count of ayahs with its noun in agreement («آية واحدة», «٧ آيات», «١١ آية»). */
export function useAyahCount(): (count: number) => string {
  const { numerals } = useStore(settingsStore);
  return (count) => countPhrase(count, NOUNS.ayah, numerals);
}

export const SurahRow = memo(function SurahRow({ surah, onOpen }: { surah: SurahInfo; onOpen(target: AyahRef): void }) {
  const num = useNumerals();
  const ayahCount = useAyahCount();
  return (
    <button
      type="button"
      className="row quran-row"
      data-surah={surah.number}
      onClick={() => onOpen({ surah: surah.number, ayah: 1 })}
    >
      <span className="badge">
        <span>{num(surah.number)}</span>
      </span>
      <span className="row-label">
        <b>{surah.name}</b>
        <span className="small">
          {PLACE_LABELS[surah.place]} · {ayahCount(surah.ayahs)}
        </span>
      </span>
      <span className="page-no">ص {num(surah.page)}</span>
    </button>
  );
});

/** Shown in place of the text while it loads, or when it could not be loaded, with a retry. */
export function DataStatus() {
  const { loading, error } = useStore(quranData.state);
  if (error && !loading) {
    return (
      <div className="quran-status" role="alert">
        <p>تعذّر تحميل المصحف.</p>
        <button type="button" className="btn secondary" onClick={() => void quranData.load().catch(() => undefined)}>
          <Icon name="reset" size={16} />
          إعادة المحاولة
        </button>
      </div>
    );
  }
  return <p className="quran-status">جارٍ تحميل المصحف…</p>;
}
