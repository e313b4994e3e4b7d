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
export {
  normalizeSearchText,
  parseAyahReference,
  searchAyahText,
  searchSurahNames,
  SEARCH_DISPLAY_LIMIT,
} from "./search";
export type { TextSearchResult } from "./search";
export { isBookmarked, removeBookmark, saveLastRead, setQuranFontSize, toggleBookmark } from "./reading";
export { registerRecitationPlayer } from "./playback";
export type { PlayerBarProps, RecitationHooks } from "./playback";
export { loadQuranFont, QURAN_FONT_FAMILY } from "./font";
export { SearchResultsView } from "./SearchResultsView";
export { QuranTab, type QuranTabProps } from "./QuranTab";
