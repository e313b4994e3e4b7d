export { MemoryStore, unsavedStore } from "./store";
export type { Store } from "./store";
export { ADHAN_SOUND_CATALOGUE, catalogueSoundRef, hasShortVariant } from "./sounds";
export type { CreditedWork, SoundRef } from "./sounds";
export { FIVE_PRAYERS, defaultSettings, locationFromCity, settingsStore } from "./settings";
export type {
  AlertSettings,
  FivePrayer,
  FridaySettings,
  IqamaAlert,
  Location,
  MutedAdhan,
  NightSettings,
  PrayerAlert,
  Settings,
} from "./settings";
export {
  DEFAULT_RECITER_ID,
  DEFAULT_PRACTICE,
  KHATMAH_HISTORY,
  KHATMAH_MAX_DAYS,
  QURAN_FONT_SIZES,
  QURAN_KEY,
  azkarStore,
  createQuranStore,
  quranStore,
  recitationDownloadsStore,
  recitationPlayerStore,
} from "./stores";
export type {
  AyahPosition,
  CollectionProgress,
  AzkarSettings,
  DownloadProgress,
  FinishedKhatmah,
  KhatmahPlan,
  QuranState,
  PracticeSettings,
  RecitationPlayerState,
  StampedPosition,
} from "./stores";
export { useStore } from "./useStore";
