/** How settings point at a sound. */
export interface SoundRef {
  kind: "bundled" | "file" | "system";
  /** Catalogue id, for "bundled". */
  id?: string;
  /** Display name: the catalogue title, or the file's last path component. */
  name?: string;
  /** Full path of the user's file, for "file". */
  uri?: string;
}

export interface AdhanSoundShort {
  file: string;
  duration: number;
  modifications: string;
}

/** What the credits page shows for every recording and picture we ship. */
export interface CreditedWork {
  id: string;
  title: string;
  place: string;
  author: string;
  license: string;
  licenseUrl: string;
  sourceUrl: string;
  source: string;
  modifications: string;
}

export interface AdhanSound extends CreditedWork {
  /** Seconds, one decimal. */
  duration: number;
  hasFajrPhrase: boolean;
  quality: "ok" | "needs_review";
  file: string;
  short?: AdhanSoundShort;
  shortSkipped?: string;
  notes?: string;
}

export interface AdhanSoundCatalogue {
  default: string;
  defaultFajr: string;
  items: readonly AdhanSound[];
}

// Only recordings whose origin and licence we can state ship here. The preferred fajr
// recording is not among them yet, so the default fajr sound resolves to nothing and
// fajr uses the main adhan sound.
export const ADHAN_SOUND_CATALOGUE: AdhanSoundCatalogue = Object.freeze({
  default: "nabawi",
  defaultFajr: "malmo-fajr-2012",
  items: Object.freeze([
    Object.freeze({
      id: "nabawi",
      title: "أذان مناجاة",
      place: "",
      author: "مشروع مناجاة (Fadi Al-katout، Muayyad Alsadi)",
      license: "GPL-2.0-or-later",
      licenseUrl: "https://www.gnu.org/licenses/old-licenses/gpl-2.0.html",
      sourceUrl: "https://tracker.debian.org/pkg/monajat",
      source: "دبيان (حزمة monajat)",
      modifications: "تحويل الملف من Ogg Vorbis إلى MP3 دون قص أو تعديل.",
      duration: 135.1,
      hasFajrPhrase: false,
      quality: "ok",
      file: "nabawi.mp3",
      short: Object.freeze({
        file: "nabawi-short.mp3",
        duration: 30.2,
        modifications: "أول أربع تكبيرات من الأذان مع تلاشٍ خفيف في آخرها (ثانيتان)، محوّلة إلى MP3.",
      }),
      notes: "تسجيل الأذان المرافق لبرنامج مناجاة؛ لا يذكر مصدره اسم المؤذن ولا مكان التسجيل.",
    }),
  ]),
});

/** The catalogue entry with this id, if there is one. */
export function adhanSoundById(id: string | null | undefined): AdhanSound | undefined {
  return ADHAN_SOUND_CATALOGUE.items.find((item) => item.id === id);
}

/** True when the catalogue has this id with a short version. */
export function hasShortVariant(id: string | null | undefined): boolean {
  return Boolean(adhanSoundById(id)?.short);
}

/** The bundled `SoundRef` of a catalogue entry, or null when the id is not in the catalogue. */
export function catalogueSoundRef(id: string): SoundRef | null {
  const item = adhanSoundById(id);
  return item ? { kind: "bundled", id: item.id, name: item.title } : null;
}
