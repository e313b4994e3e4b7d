// Public face of the stores: the user's settings and the adhan sound catalogue.
export { MemoryStore } from "./store";
export type { Store } from "./store";
export { ADHAN_SOUND_CATALOGUE, catalogueSoundRef, hasShortVariant } from "./sounds";
export type { CreditedWork, SoundRef } from "./sounds";
export { FIVE_PRAYERS, defaultSettings, locationFromCity, settingsStore } from "./settings";
export type { AlertSettings, FivePrayer, Location, PrayerAlert, Settings } from "./settings";
export { useStore } from "./useStore";
