import { DEFAULT_RECITER_ID } from "../state";
import { hasBismillah, surahInfo } from "../quran";
import { RECITATION_SERVER_URL } from "./server";

export type RecitationStyle = "مرتّل" | "مجوّد";

export interface Reciter {
  /** Stored choice and folder name on disk. */
  id: string;
  name: string;
  /** Folder of the recordings on the recitation server. */
  folder: string;
  style?: RecitationStyle;
}

/** In display order; the sixth is the default choice. */
export const RECITERS: readonly Reciter[] = [
  { id: "husary", name: "محمود خليل الحصري", folder: "Husary_128kbps", style: "مرتّل" },
  { id: "husary-mujawwad", name: "محمود خليل الحصري", folder: "Husary_128kbps_Mujawwad", style: "مجوّد" },
  { id: "abdulbasit", name: "عبد الباسط عبد الصمد", folder: "Abdul_Basit_Murattal_192kbps", style: "مرتّل" },
  { id: "abdulbasit-mujawwad", name: "عبد الباسط عبد الصمد", folder: "Abdul_Basit_Mujawwad_128kbps", style: "مجوّد" },
  { id: "minshawi-mujawwad", name: "محمد صديق المنشاوي", folder: "Minshawy_Mujawwad_192kbps", style: "مجوّد" },
  { id: "alafasy", name: "مشاري راشد العفاسي", folder: "Alafasy_128kbps" },
  { id: "sudais", name: "عبد الرحمن السديس", folder: "Abdurrahmaan_As-Sudais_192kbps" },
  { id: "shuraym", name: "سعود الشريم", folder: "Saood_ash-Shuraym_128kbps" },
  { id: "muaiqly", name: "ماهر المعيقلي", folder: "MaherAlMuaiqly128kbps" },
  { id: "ghamdi", name: "سعد الغامدي", folder: "Ghamadi_40kbps" },
  { id: "mustafa-ismail", name: "مصطفى إسماعيل", folder: "Mustafa_Ismail_48kbps", style: "مجوّد" },
  { id: "tablawi", name: "محمد محمود الطبلاوي", folder: "Mohammad_al_Tablaway_128kbps", style: "مجوّد" },
  { id: "banna", name: "محمود علي البنا", folder: "mahmoud_ali_al_banna_32kbps", style: "مجوّد" },
];

const DEFAULT_RECITER = RECITERS.find((r) => r.id === DEFAULT_RECITER_ID) ?? RECITERS[5];

/** The entry with that id; the default reciter for an id no longer in the catalogue. */
export function reciterById(id: string | null | undefined): Reciter {
  return RECITERS.find((r) => r.id === id) ?? DEFAULT_RECITER;
}

const pad3 = (n: number) => String(n).padStart(3, "0");

/** "SSSAAA.mp3", the name of an ayah's file on the server and on disk. */
export function ayahFileName(surah: number, ayah: number): string {
  return `${pad3(surah)}${pad3(ayah)}.mp3`;
}

export function ayahUrl(reciter: Reciter, surah: number, ayah: number, base = RECITATION_SERVER_URL): string {
  return `${base}/data/${reciter.folder}/${ayahFileName(surah, ayah)}`;
}

/** Names a surah download by the stored reciter id, known to the catalogue or not. */
export function downloadKey(reciterId: string, surah: number): string {
  return `${reciterId}:${surah}`;
}

/** What a download of the surah fetches: the basmala's file (1:1) first where it is recited. */
export function surahDownloadFiles(surah: number): string[] {
  const files = hasBismillah(surah) ? [ayahFileName(1, 1)] : [];
  for (let n = 1; n <= surahInfo(surah).ayahs; n++) files.push(ayahFileName(surah, n));
  return files;
}

/** The surah's own ayah files, without the shared basmala. */
export function surahAyahFiles(surah: number): string[] {
  return Array.from({ length: surahInfo(surah).ayahs }, (_, i) => ayahFileName(surah, i + 1));
}
