import type { AyahPosition } from "../state";

export type AyahRef = AyahPosition;
export type RevelationPlace = "makkah" | "madinah";

export interface SurahInfo {
  number: number;
  /** Without the word "سورة". */
  name: string;
  ayahs: number;
  place: RevelationPlace;
  /** Page of the 604-page Madinah mushaf on which the surah begins. */
  page: number;
}

export const TOTAL_AYAHS = 6236;

export const PLACE_LABELS: Readonly<Record<RevelationPlace, string>> = { makkah: "مكية", madinah: "مدنية" };

// [name, ayahs, place (k = makkah, d = madinah), first page], in surah order.
const ROWS: ReadonlyArray<readonly [string, number, "k" | "d", number]> = [
  ["الفاتحة", 7, "k", 1],
  ["البقرة", 286, "d", 2],
  ["آل عمران", 200, "d", 50],
  ["النساء", 176, "d", 77],
  ["المائدة", 120, "d", 106],
  ["الأنعام", 165, "k", 128],
  ["الأعراف", 206, "k", 151],
  ["الأنفال", 75, "d", 177],
  ["التوبة", 129, "d", 187],
  ["يونس", 109, "k", 208],
  ["هود", 123, "k", 221],
  ["يوسف", 111, "k", 235],
  ["الرعد", 43, "d", 249],
  ["إبراهيم", 52, "k", 255],
  ["الحجر", 99, "k", 262],
  ["النحل", 128, "k", 267],
  ["الإسراء", 111, "k", 282],
  ["الكهف", 110, "k", 293],
  ["مريم", 98, "k", 305],
  ["طه", 135, "k", 312],
  ["الأنبياء", 112, "k", 322],
  ["الحج", 78, "d", 332],
  ["المؤمنون", 118, "k", 342],
  ["النور", 64, "d", 350],
  ["الفرقان", 77, "k", 359],
  ["الشعراء", 227, "k", 367],
  ["النمل", 93, "k", 377],
  ["القصص", 88, "k", 385],
  ["العنكبوت", 69, "k", 396],
  ["الروم", 60, "k", 404],
  ["لقمان", 34, "k", 411],
  ["السجدة", 30, "k", 415],
  ["الأحزاب", 73, "d", 418],
  ["سبإ", 54, "k", 428],
  ["فاطر", 45, "k", 434],
  ["يس", 83, "k", 440],
  ["الصافات", 182, "k", 446],
  ["ص", 88, "k", 453],
  ["الزمر", 75, "k", 458],
  ["غافر", 85, "k", 467],
  ["فصلت", 54, "k", 477],
  ["الشورى", 53, "k", 483],
  ["الزخرف", 89, "k", 489],
  ["الدخان", 59, "k", 496],
  ["الجاثية", 37, "k", 499],
  ["الأحقاف", 35, "k", 502],
  ["محمد", 38, "d", 507],
  ["الفتح", 29, "d", 511],
  ["الحجرات", 18, "d", 515],
  ["ق", 45, "k", 518],
  ["الذاريات", 60, "k", 520],
  ["الطور", 49, "k", 523],
  ["النجم", 62, "k", 526],
  ["القمر", 55, "k", 528],
  ["الرحمن", 78, "d", 531],
  ["الواقعة", 96, "k", 534],
  ["الحديد", 29, "d", 537],
  ["المجادلة", 22, "d", 542],
  ["الحشر", 24, "d", 545],
  ["الممتحنة", 13, "d", 549],
  ["الصف", 14, "d", 551],
  ["الجمعة", 11, "d", 553],
  ["المنافقون", 11, "d", 554],
  ["التغابن", 18, "d", 556],
  ["الطلاق", 12, "d", 558],
  ["التحريم", 12, "d", 560],
  ["الملك", 30, "k", 562],
  ["القلم", 52, "k", 564],
  ["الحاقة", 52, "k", 566],
  ["المعارج", 44, "k", 568],
  ["نوح", 28, "k", 570],
  ["الجن", 28, "k", 572],
  ["المزمل", 20, "k", 574],
  ["المدثر", 56, "k", 575],
  ["القيامة", 40, "k", 577],
  ["الانسان", 31, "d", 578],
  ["المرسلات", 50, "k", 580],
  ["النبإ", 40, "k", 582],
  ["النازعات", 46, "k", 583],
  ["عبس", 42, "k", 585],
  ["التكوير", 29, "k", 586],
  ["الإنفطار", 19, "k", 587],
  ["المطففين", 36, "k", 587],
  ["الإنشقاق", 25, "k", 589],
  ["البروج", 22, "k", 590],
  ["الطارق", 17, "k", 591],
  ["الأعلى", 19, "k", 591],
  ["الغاشية", 26, "k", 592],
  ["الفجر", 30, "k", 593],
  ["البلد", 20, "k", 594],
  ["الشمس", 15, "k", 595],
  ["الليل", 21, "k", 595],
  ["الضحى", 11, "k", 596],
  ["الشرح", 8, "k", 596],
  ["التين", 8, "k", 597],
  ["العلق", 19, "k", 597],
  ["القدر", 5, "k", 598],
  ["البينة", 8, "d", 598],
  ["الزلزلة", 8, "d", 599],
  ["العاديات", 11, "k", 599],
  ["القارعة", 11, "k", 600],
  ["التكاثر", 8, "k", 600],
  ["العصر", 3, "k", 601],
  ["الهمزة", 9, "k", 601],
  ["الفيل", 5, "k", 601],
  ["قريش", 4, "k", 602],
  ["الماعون", 7, "k", 602],
  ["الكوثر", 3, "k", 602],
  ["الكافرون", 6, "k", 603],
  ["النصر", 3, "d", 603],
  ["المسد", 5, "k", 603],
  ["الإخلاص", 4, "k", 604],
  ["الفلق", 5, "k", 604],
  ["الناس", 6, "k", 604],
];

export const SURAHS: readonly SurahInfo[] = Object.freeze(
  ROWS.map(([name, ayahs, place, page], i) =>
    Object.freeze({ number: i + 1, name, ayahs, place: place === "k" ? "makkah" : "madinah", page } as const),
  ),
);

export interface JuzStart extends AyahRef {
  juz: number;
}

export const JUZ_STARTS: readonly JuzStart[] = Object.freeze(
  (
    [
      [1, 1],
      [2, 142],
      [2, 253],
      [3, 93],
      [4, 24],
      [4, 148],
      [5, 82],
      [6, 111],
      [7, 88],
      [8, 41],
      [9, 93],
      [11, 6],
      [12, 53],
      [15, 1],
      [17, 1],
      [18, 75],
      [21, 1],
      [23, 1],
      [25, 21],
      [27, 56],
      [29, 46],
      [33, 31],
      [36, 28],
      [39, 32],
      [41, 47],
      [46, 1],
      [51, 31],
      [58, 1],
      [67, 1],
      [78, 1],
    ] as const
  ).map(([surah, ayah], i) => Object.freeze({ juz: i + 1, surah, ayah })),
);

// Global index of each surah's first ayah.
const FIRST_INDEX: readonly number[] = SURAHS.map((_, i) => SURAHS.slice(0, i).reduce((sum, s) => sum + s.ayahs, 0));

export function surahInfo(surah: number): SurahInfo {
  const info = SURAHS[surah - 1];
  if (!info) throw new RangeError(`surah out of range: ${surah}`);
  return info;
}

/** Global index, 0 for 1:1 up to 6235 for 114:6. */
export function ayahIndex(ref: AyahRef): number {
  return FIRST_INDEX[surahInfo(ref.surah).number - 1] + ref.ayah - 1;
}

export function ayahAt(index: number): AyahRef {
  if (!Number.isInteger(index) || index < 0 || index >= TOTAL_AYAHS) {
    throw new RangeError(`ayah index out of range: ${index}`);
  }
  let surah = 1;
  while (surah < SURAHS.length && FIRST_INDEX[surah] <= index) surah++;
  return { surah, ayah: index - FIRST_INDEX[surah - 1] + 1 };
}

const JUZ_START_INDEXES = JUZ_STARTS.map(ayahIndex);

export function juzOf(ref: AyahRef): number {
  const index = ayahIndex(ref);
  let juz = 1;
  while (juz < JUZ_START_INDEXES.length && JUZ_START_INDEXES[juz] <= index) juz++;
  return juz;
}

/** Al-Fatiha opens with the basmala as its first ayah; At-Tawbah has none. */
export function hasBismillah(surah: number): boolean {
  return surah !== 1 && surah !== 9;
}

const TRAILING_NUMBER = /\u00A0[\u0660-\u0669]+$/;

export function stripAyahNumber(line: string): string {
  return line.replace(TRAILING_NUMBER, "");
}
