// The Quran feature: its data, search and pages. Other features reach it only through here.
export {
  JUZ_STARTS,
  PLACE_LABELS,
  SURAHS,
  TOTAL_AYAHS,
  ayahAt,
  ayahIndex,
  hasBismillah,
  juzOf,
  stripAyahNumber,
  surahInfo,
} from "./surahs";
export type { AyahRef, JuzStart, RevelationPlace, SurahInfo } from "./surahs";
export { QuranText, currentQuranData, loadQuranData, quranData } from "./data";
export type { QuranData, QuranDataState } from "./data";
