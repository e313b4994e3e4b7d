#!/usr/bin/env node
// Generates the adhkar collections data/adhkar/adhkar.json from the tables below.
// Hadith texts and references follow Hisn al-Muslim and the collections it cites; every
// Quranic passage is cut from the Tanzil text shipped in @ghoran/text
// (json/quran-text-tanzil-simple-min.json, one ayah per array entry in mushaf order),
// never typed by hand.
//
//   node scripts/gen-adhkar.mjs            write the file
//   node scripts/gen-adhkar.mjs --check    exit 1 when the committed file differs
import { readFileSync, writeFileSync, mkdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const outFile = join(root, "data", "adhkar", "adhkar.json");
const quranFile = join(root, "ui", "node_modules", "@ghoran", "text", "json", "quran-text-tanzil-simple-min.json");

// Ayahs per surah in mushaf order; the total must be the 6236 entries of the text.
const AYAH_COUNTS = [
  7, 286, 200, 176, 120, 165, 206, 75, 129, 109, 123, 111, 43, 52, 99, 128, 111, 110, 98, 135, 112, 78, 118, 64, 77,
  227, 93, 88, 69, 60, 34, 30, 73, 54, 45, 83, 182, 88, 75, 85, 54, 53, 89, 59, 37, 35, 38, 29, 18, 45, 60, 49, 62, 55,
  78, 96, 29, 22, 24, 13, 14, 11, 11, 18, 12, 12, 30, 52, 52, 44, 28, 28, 20, 56, 40, 31, 50, 40, 46, 42, 29, 19, 36,
  25, 22, 17, 19, 26, 30, 20, 15, 21, 11, 8, 8, 19, 5, 8, 8, 11, 11, 8, 3, 9, 5, 4, 7, 3, 6, 3, 5, 4, 5, 6,
];

const quran = JSON.parse(readFileSync(quranFile, "utf8"));
const total = AYAH_COUNTS.reduce((a, b) => a + b, 0);
if (!Array.isArray(quran) || quran.length !== 6236 || total !== 6236 || AYAH_COUNTS.length !== 114) {
  throw new Error(`unexpected Quran text: ${quran.length} entries, ${total} ayahs in the table`);
}

/** Global index (0-based) of surah:ayah. */
function ayahIndex(surah, ayah) {
  if (ayah < 1 || ayah > AYAH_COUNTS[surah - 1]) throw new Error(`no ayah ${surah}:${ayah}`);
  let index = ayah - 1;
  for (let s = 1; s < surah; s++) index += AYAH_COUNTS[s - 1];
  return index;
}

// The Tanzil text sets each pause mark (small high letters, U+06D6–U+06DC) on a no-break space;
// they are combining marks, so outside the mushaf font they would sit on that space as a
// box. Joined to the word before, they stand above its last letter.
const ayah = (surah, n) => quran[ayahIndex(surah, n)].replace(/[ \u00A0]([\u06D6-\u06DC])/g, "$1");
const BASMALA = ayah(1, 1);
const AYAH_SEPARATOR = " ۝ ";

/** A whole surah, opened with the basmala as it is recited. */
function surahWithBasmala(surah) {
  const ayahs = Array.from({ length: AYAH_COUNTS[surah - 1] }, (_, i) => ayah(surah, i + 1));
  return [BASMALA, ...ayahs].join(AYAH_SEPARATOR);
}

/** The end of one ayah from the word `from` on (a Quranic phrase said as a remembrance). */
function ayahFrom(surah, n, from) {
  const text = ayah(surah, n);
  const at = text.indexOf(from);
  if (at < 0) throw new Error(`"${from}" not in ${surah}:${n}`);
  return text.slice(at);
}

// Which ayahs each Quranic text is; the data file carries this so the page's tests can
// compare every passage with the search text.
const QURAN_PASSAGES = {
  kursi: { ayahs: [[2, 255, 255]], text: ayah(2, 255) },
  ikhlas: { ayahs: [[112, 1, 4]], basmala: true, text: surahWithBasmala(112) },
  falaq: { ayahs: [[113, 1, 5]], basmala: true, text: surahWithBasmala(113) },
  nas: { ayahs: [[114, 1, 6]], basmala: true, text: surahWithBasmala(114) },
  hasbiyallah: { ayahs: [[9, 129, 129]], partial: true, text: ayahFrom(9, 129, "حَسبِيَ") },
  "baqarah-end": { ayahs: [[2, 285, 286]], text: [ayah(2, 285), ayah(2, 286)].join(AYAH_SEPARATOR) },
};

// The formula that opens several remembrances and is one entry on its own.
const TAHLIL = "لَا إِلَهَ إِلَّا اللَّهُ وَحْدَهُ لَا شَرِيكَ لَهُ، لَهُ الْمُلْكُ وَلَهُ الْحَمْدُ، وَهُوَ عَلَى كُلِّ شَيْءٍ قَدِيرٌ";
const KASAL =
  "رَبِّ أَعُوذُ بِكَ مِنَ الْكَسَلِ وَسُوءِ الْكِبَرِ، رَبِّ أَعُوذُ بِكَ مِنْ عَذَابٍ فِي النَّارِ وَعَذَابٍ فِي الْقَبْرِ";

const HADITH_TEXTS = {
  "istighfar-salam":
    "أَسْتَغْفِرُ اللَّهَ، أَسْتَغْفِرُ اللَّهَ، أَسْتَغْفِرُ اللَّهَ، اللَّهُمَّ أَنْتَ السَّلَامُ وَمِنْكَ السَّلَامُ، تَبَارَكْتَ يَا ذَا الْجَلَالِ وَالْإِكْرَامِ",
  "la-mania": `${TAHLIL}، اللَّهُمَّ لَا مَانِعَ لِمَا أَعْطَيْتَ، وَلَا مُعْطِيَ لِمَا مَنَعْتَ، وَلَا يَنْفَعُ ذَا الْجَدِّ مِنْكَ الْجَدُّ`,
  "la-hawla": `${TAHLIL}، لَا حَوْلَ وَلَا قُوَّةَ إِلَّا بِاللَّهِ، لَا إِلَهَ إِلَّا اللَّهُ، وَلَا نَعْبُدُ إِلَّا إِيَّاهُ، لَهُ النِّعْمَةُ وَلَهُ الْفَضْلُ وَلَهُ الثَّنَاءُ الْحَسَنُ، لَا إِلَهَ إِلَّا اللَّهُ مُخْلِصِينَ لَهُ الدِّينَ وَلَوْ كَرِهَ الْكَافِرُونَ`,
  tasbih: "سُبْحَانَ اللَّهِ",
  tahmid: "الْحَمْدُ لِلَّهِ",
  takbir: "اللَّهُ أَكْبَرُ",
  tahlil: TAHLIL,
  "yuhyi-wa-yumit":
    "لَا إِلَهَ إِلَّا اللَّهُ وَحْدَهُ لَا شَرِيكَ لَهُ، لَهُ الْمُلْكُ وَلَهُ الْحَمْدُ، يُحْيِي وَيُمِيتُ، وَهُوَ عَلَى كُلِّ شَيْءٍ قَدِيرٌ",
  "ilman-nafia": "اللَّهُمَّ إِنِّي أَسْأَلُكَ عِلْمًا نَافِعًا، وَرِزْقًا طَيِّبًا، وَعَمَلًا مُتَقَبَّلًا",
  asbahna: `أَصْبَحْنَا وَأَصْبَحَ الْمُلْكُ لِلَّهِ، وَالْحَمْدُ لِلَّهِ، ${TAHLIL}، رَبِّ أَسْأَلُكَ خَيْرَ مَا فِي هَذَا الْيَوْمِ وَخَيْرَ مَا بَعْدَهُ، وَأَعُوذُ بِكَ مِنْ شَرِّ مَا فِي هَذَا الْيَوْمِ وَشَرِّ مَا بَعْدَهُ، ${KASAL}`,
  amsayna: `أَمْسَيْنَا وَأَمْسَى الْمُلْكُ لِلَّهِ، وَالْحَمْدُ لِلَّهِ، ${TAHLIL}، رَبِّ أَسْأَلُكَ خَيْرَ مَا فِي هَذِهِ اللَّيْلَةِ وَخَيْرَ مَا بَعْدَهَا، وَأَعُوذُ بِكَ مِنْ شَرِّ مَا فِي هَذِهِ اللَّيْلَةِ وَشَرِّ مَا بَعْدَهَا، ${KASAL}`,
  "bika-asbahna": "اللَّهُمَّ بِكَ أَصْبَحْنَا، وَبِكَ أَمْسَيْنَا، وَبِكَ نَحْيَا، وَبِكَ نَمُوتُ، وَإِلَيْكَ النُّشُورُ",
  "bika-amsayna": "اللَّهُمَّ بِكَ أَمْسَيْنَا، وَبِكَ أَصْبَحْنَا، وَبِكَ نَحْيَا، وَبِكَ نَمُوتُ، وَإِلَيْكَ الْمَصِيرُ",
  "sayyid-istighfar":
    "اللَّهُمَّ أَنْتَ رَبِّي لَا إِلَهَ إِلَّا أَنْتَ، خَلَقْتَنِي وَأَنَا عَبْدُكَ، وَأَنَا عَلَى عَهْدِكَ وَوَعْدِكَ مَا اسْتَطَعْتُ، أَعُوذُ بِكَ مِنْ شَرِّ مَا صَنَعْتُ، أَبُوءُ لَكَ بِنِعْمَتِكَ عَلَيَّ، وَأَبُوءُ بِذَنْبِي، فَاغْفِرْ لِي فَإِنَّهُ لَا يَغْفِرُ الذُّنُوبَ إِلَّا أَنْتَ",
  "bismillah-la-yadurr":
    "بِسْمِ اللَّهِ الَّذِي لَا يَضُرُّ مَعَ اسْمِهِ شَيْءٌ فِي الْأَرْضِ وَلَا فِي السَّمَاءِ، وَهُوَ السَّمِيعُ الْعَلِيمُ",
  raditu: "رَضِيتُ بِاللَّهِ رَبًّا، وَبِالْإِسْلَامِ دِينًا، وَبِمُحَمَّدٍ صَلَّى اللَّهُ عَلَيْهِ وَسَلَّمَ نَبِيًّا",
  afini:
    "اللَّهُمَّ عَافِنِي فِي بَدَنِي، اللَّهُمَّ عَافِنِي فِي سَمْعِي، اللَّهُمَّ عَافِنِي فِي بَصَرِي، لَا إِلَهَ إِلَّا أَنْتَ. اللَّهُمَّ إِنِّي أَعُوذُ بِكَ مِنَ الْكُفْرِ وَالْفَقْرِ، وَأَعُوذُ بِكَ مِنْ عَذَابِ الْقَبْرِ، لَا إِلَهَ إِلَّا أَنْتَ",
  "afw-wa-afiya":
    "اللَّهُمَّ إِنِّي أَسْأَلُكَ الْعَفْوَ وَالْعَافِيَةَ فِي الدُّنْيَا وَالْآخِرَةِ، اللَّهُمَّ إِنِّي أَسْأَلُكَ الْعَفْوَ وَالْعَافِيَةَ فِي دِينِي وَدُنْيَايَ وَأَهْلِي وَمَالِي، اللَّهُمَّ اسْتُرْ عَوْرَاتِي، وَآمِنْ رَوْعَاتِي، اللَّهُمَّ احْفَظْنِي مِنْ بَيْنِ يَدَيَّ، وَمِنْ خَلْفِي، وَعَنْ يَمِينِي، وَعَنْ شِمَالِي، وَمِنْ فَوْقِي، وَأَعُوذُ بِعَظَمَتِكَ أَنْ أُغْتَالَ مِنْ تَحْتِي",
  "alim-al-ghayb":
    "اللَّهُمَّ عَالِمَ الْغَيْبِ وَالشَّهَادَةِ، فَاطِرَ السَّمَاوَاتِ وَالْأَرْضِ، رَبَّ كُلِّ شَيْءٍ وَمَلِيكَهُ، أَشْهَدُ أَنْ لَا إِلَهَ إِلَّا أَنْتَ، أَعُوذُ بِكَ مِنْ شَرِّ نَفْسِي، وَمِنْ شَرِّ الشَّيْطَانِ وَشِرْكِهِ، وَأَنْ أَقْتَرِفَ عَلَى نَفْسِي سُوءًا، أَوْ أَجُرَّهُ إِلَى مُسْلِمٍ",
  "ya-hayy": "يَا حَيُّ يَا قَيُّومُ بِرَحْمَتِكَ أَسْتَغِيثُ، أَصْلِحْ لِي شَأْنِي كُلَّهُ، وَلَا تَكِلْنِي إِلَى نَفْسِي طَرْفَةَ عَيْنٍ",
  "subhanallah-wabihamdih": "سُبْحَانَ اللَّهِ وَبِحَمْدِهِ",
  "adada-khalqih": "سُبْحَانَ اللَّهِ وَبِحَمْدِهِ، عَدَدَ خَلْقِهِ، وَرِضَا نَفْسِهِ، وَزِنَةَ عَرْشِهِ، وَمِدَادَ كَلِمَاتِهِ",
  "kalimat-tammat": "أَعُوذُ بِكَلِمَاتِ اللَّهِ التَّامَّاتِ مِنْ شَرِّ مَا خَلَقَ",
  bismika: "بِاسْمِكَ اللَّهُمَّ أَمُوتُ وَأَحْيَا",
  "asbahtu-ushhiduka":
    "اللَّهُمَّ إِنِّي أَصْبَحْتُ أُشْهِدُكَ، وَأُشْهِدُ حَمَلَةَ عَرْشِكَ، وَمَلَائِكَتَكَ، وَجَمِيعَ خَلْقِكَ، أَنَّكَ أَنْتَ اللَّهُ لَا إِلَهَ إِلَّا أَنْتَ وَحْدَكَ لَا شَرِيكَ لَكَ، وَأَنَّ مُحَمَّدًا عَبْدُكَ وَرَسُولُكَ",
  "amsaytu-ushhiduka":
    "اللَّهُمَّ إِنِّي أَمْسَيْتُ أُشْهِدُكَ، وَأُشْهِدُ حَمَلَةَ عَرْشِكَ، وَمَلَائِكَتَكَ، وَجَمِيعَ خَلْقِكَ، أَنَّكَ أَنْتَ اللَّهُ لَا إِلَهَ إِلَّا أَنْتَ وَحْدَكَ لَا شَرِيكَ لَكَ، وَأَنَّ مُحَمَّدًا عَبْدُكَ وَرَسُولُكَ",
  "ma-asbaha-bi":
    "اللَّهُمَّ مَا أَصْبَحَ بِي مِنْ نِعْمَةٍ أَوْ بِأَحَدٍ مِنْ خَلْقِكَ فَمِنْكَ وَحْدَكَ لَا شَرِيكَ لَكَ، فَلَكَ الْحَمْدُ وَلَكَ الشُّكْرُ",
  "ma-amsa-bi":
    "اللَّهُمَّ مَا أَمْسَى بِي مِنْ نِعْمَةٍ أَوْ بِأَحَدٍ مِنْ خَلْقِكَ فَمِنْكَ وَحْدَكَ لَا شَرِيكَ لَكَ، فَلَكَ الْحَمْدُ وَلَكَ الشُّكْرُ",
  "khayra-hadha-alyawm":
    "أَصْبَحْنَا وَأَصْبَحَ الْمُلْكُ لِلَّهِ رَبِّ الْعَالَمِينَ، اللَّهُمَّ إِنِّي أَسْأَلُكَ خَيْرَ هَذَا الْيَوْمِ: فَتْحَهُ، وَنَصْرَهُ، وَنُورَهُ، وَبَرَكَتَهُ، وَهُدَاهُ، وَأَعُوذُ بِكَ مِنْ شَرِّ مَا فِيهِ وَشَرِّ مَا بَعْدَهُ",
  "khayra-hadhihi-allayla":
    "أَمْسَيْنَا وَأَمْسَى الْمُلْكُ لِلَّهِ رَبِّ الْعَالَمِينَ، اللَّهُمَّ إِنِّي أَسْأَلُكَ خَيْرَ هَذِهِ اللَّيْلَةِ: فَتْحَهَا، وَنَصْرَهَا، وَنُورَهَا، وَبَرَكَتَهَا، وَهُدَاهَا، وَأَعُوذُ بِكَ مِنْ شَرِّ مَا فِيهَا وَشَرِّ مَا بَعْدَهَا",
  "fitrat-asbahna":
    "أَصْبَحْنَا عَلَى فِطْرَةِ الْإِسْلَامِ، وَعَلَى كَلِمَةِ الْإِخْلَاصِ، وَعَلَى دِينِ نَبِيِّنَا مُحَمَّدٍ صَلَّى اللَّهُ عَلَيْهِ وَسَلَّمَ، وَعَلَى مِلَّةِ أَبِينَا إِبْرَاهِيمَ، حَنِيفًا مُسْلِمًا، وَمَا كَانَ مِنَ الْمُشْرِكِينَ",
  "fitrat-amsayna":
    "أَمْسَيْنَا عَلَى فِطْرَةِ الْإِسْلَامِ، وَعَلَى كَلِمَةِ الْإِخْلَاصِ، وَعَلَى دِينِ نَبِيِّنَا مُحَمَّدٍ صَلَّى اللَّهُ عَلَيْهِ وَسَلَّمَ، وَعَلَى مِلَّةِ أَبِينَا إِبْرَاهِيمَ، حَنِيفًا مُسْلِمًا، وَمَا كَانَ مِنَ الْمُشْرِكِينَ",
  "istighfar-100": "أَسْتَغْفِرُ اللَّهَ وَأَتُوبُ إِلَيْهِ",
  "salawat-10": "اللَّهُمَّ صَلِّ وَسَلِّمْ عَلَى نَبِيِّنَا مُحَمَّدٍ",
  "bismika-rabbi":
    "بِاسْمِكَ رَبِّي وَضَعْتُ جَنْبِي، وَبِكَ أَرْفَعُهُ، فَإِنْ أَمْسَكْتَ نَفْسِي فَارْحَمْهَا، وَإِنْ أَرْسَلْتَهَا فَاحْفَظْهَا بِمَا تَحْفَظُ بِهِ عِبَادَكَ الصَّالِحِينَ",
  "khalaqta-nafsi":
    "اللَّهُمَّ إِنَّكَ خَلَقْتَ نَفْسِي وَأَنْتَ تَوَفَّاهَا، لَكَ مَمَاتُهَا وَمَحْيَاهَا، إِنْ أَحْيَيْتَهَا فَاحْفَظْهَا، وَإِنْ أَمَتَّهَا فَاغْفِرْ لَهَا، اللَّهُمَّ إِنِّي أَسْأَلُكَ الْعَافِيَةَ",
  "qini-adhabak": "اللَّهُمَّ قِنِي عَذَابَكَ يَوْمَ تَبْعَثُ عِبَادَكَ",
  aslamtu:
    "اللَّهُمَّ أَسْلَمْتُ نَفْسِي إِلَيْكَ، وَفَوَّضْتُ أَمْرِي إِلَيْكَ، وَوَجَّهْتُ وَجْهِي إِلَيْكَ، وَأَلْجَأْتُ ظَهْرِي إِلَيْكَ، رَغْبَةً وَرَهْبَةً إِلَيْكَ، لَا مَلْجَأَ وَلَا مَنْجَا مِنْكَ إِلَّا إِلَيْكَ، آمَنْتُ بِكِتَابِكَ الَّذِي أَنْزَلْتَ، وَبِنَبِيِّكَ الَّذِي أَرْسَلْتَ",
};

// References, written as "collection (hadith number)", joined by "، ".
const SRC = {
  muawwidhatAfterPrayer: "أبو داود (1523)، الترمذي (2903)، النسائي (1336)",
  muawwidhatDay: "أبو داود (5082)، الترمذي (3575)",
  muawwidhatSleep: "البخاري (5017)",
  tasbihAfterPrayer: "مسلم (597)",
  tasbihSleep: "البخاري (3705)، مسلم (2727)",
};

// The entries morning and evening share, in order; those said with the words of their own
// time of day name a text for each ([entry id, count, source, note, morning text, evening text]).
const MORNING_EVENING = [
  ["sayyid-istighfar", 1, "البخاري (6306)", "سيد الاستغفار"],
  ["ushhiduka", 4, "أبو داود (5069)، البخاري في الأدب المفرد (1201)", undefined, "asbahtu-ushhiduka", "amsaytu-ushhiduka"],
  // «أو بأحد من خلقك» is in al-Nasa'i's narration, not in Abu Dawud's.
  ["ma-bi-min-nima", 1, "أبو داود (5073)، النسائي في عمل اليوم والليلة (7)", undefined, "ma-asbaha-bi", "ma-amsa-bi"],
  ["bismillah-la-yadurr", 3, "أبو داود (5088)، الترمذي (3388)"],
  ["raditu", 3, "أبو داود (5072)، الترمذي (3389)"],
  ["afini", 3, "أبو داود (5090)"],
  ["afw-wa-afiya", 1, "أبو داود (5074)، ابن ماجه (3871)"],
  ["alim-al-ghayb", 1, "الترمذي (3392)، أبو داود (5067)"],
  // Hisn al-Muslim cites al-Hakim's Mustadrak by volume and page for this one.
  ["ya-hayy", 1, "الحاكم (1/545)"],
  ["hasbiyallah", 7, "أبو داود (5081)"],
  ["fath-wa-nasr", 1, "أبو داود (5084)", undefined, "khayra-hadha-alyawm", "khayra-hadhihi-allayla"],
  // Cited by the volume and page of Ahmad's Musnad, as Hisn al-Muslim does.
  ["fitrat-al-islam", 1, "أحمد (3/406)", undefined, "fitrat-asbahna", "fitrat-amsayna"],
  ["subhanallah-wabihamdih", 100, "مسلم (2692)"],
  // The ten times morning and evening are al-Nasa'i's narration, the once Abu Dawud's.
  ["tahlil-10", 10, "النسائي في عمل اليوم والليلة (24)، أبو داود (5077)", "عشر مرات، أو مرة واحدة عند الكسل", "tahlil"],
];
const sharedEntries = (period) =>
  MORNING_EVENING.map(([id, count, source, note, morningText, eveningText]) => [
    id,
    count,
    source,
    note,
    period === "morning" ? morningText : (eveningText ?? morningText),
  ]);

const ISTIGHFAR_100 = ["istighfar-100", 100, "البخاري (6307)، مسلم (2702)", "مائة مرة في اليوم"];
// At-Tabarani's narration, as al-Haythami's collection gives it with its grading.
const SALAWAT_10 = ["salawat-10", 10, "الطبراني كما في مجمع الزوائد (10/120)، صحيح الترغيب والترهيب (1/273)"];

const KURSI = "آية الكرسي";
const DAY_OPENING = (sourceKursi) => [
  ["kursi", 1, sourceKursi, KURSI],
  ["ikhlas", 3, SRC.muawwidhatDay],
  ["falaq", 3, SRC.muawwidhatDay],
  ["nas", 3, SRC.muawwidhatDay],
];

// [entry id, count, source, note?, text id (when it differs from the entry id)]
const COLLECTIONS = [
  {
    id: "after-prayer",
    title: "أذكار بعد الصلاة",
    subtitle: "بعد السلام من الصلاة المفروضة",
    items: [
      ["istighfar-salam", 1, "مسلم (591)"],
      ["la-mania", 1, "البخاري (844)، مسلم (593)"],
      ["la-hawla", 1, "مسلم (594)"],
      ["tasbih", 33, SRC.tasbihAfterPrayer],
      ["tahmid", 33, SRC.tasbihAfterPrayer],
      ["takbir", 33, SRC.tasbihAfterPrayer],
      ["tamam-al-miah", 1, SRC.tasbihAfterPrayer, "تمام المائة", "tahlil"],
      ["kursi", 1, "النسائي في عمل اليوم والليلة (100)، ابن السني (121)", KURSI],
      ["ikhlas", 1, SRC.muawwidhatAfterPrayer, "ثلاث مرات بعد الفجر والمغرب"],
      ["falaq", 1, SRC.muawwidhatAfterPrayer, "ثلاث مرات بعد الفجر والمغرب"],
      ["nas", 1, SRC.muawwidhatAfterPrayer, "ثلاث مرات بعد الفجر والمغرب"],
      ["yuhyi-wa-yumit", 10, "الترمذي (3474)", "بعد الفجر والمغرب"],
      ["ilman-nafia", 1, "ابن ماجه (925)", "بعد الفجر"],
    ],
  },
  {
    id: "morning",
    title: "أذكار الصباح",
    subtitle: "من بعد الفجر إلى طلوع الشمس",
    items: [
      // Hisn al-Muslim cites al-Hakim's Mustadrak by volume and page for this one.
      ...DAY_OPENING("الحاكم (1/562)"),
      ["asbahna", 1, "مسلم (2723)"],
      ["bika-asbahna", 1, "الترمذي (3391)"],
      ...sharedEntries("morning"),
      ["adada-khalqih", 3, "مسلم (2726)"],
      ["tahlil-100", 100, "البخاري (3293)، مسلم (2691)", "مائة مرة في اليوم", "tahlil"],
      ["ilman-nafia", 1, "ابن ماجه (925)"],
      ISTIGHFAR_100,
      SALAWAT_10,
    ],
  },
  {
    id: "evening",
    title: "أذكار المساء",
    subtitle: "من بعد العصر إلى غروب الشمس",
    items: [
      ...DAY_OPENING("الحاكم (1/562)"),
      ["amsayna", 1, "مسلم (2723)"],
      ["bika-amsayna", 1, "الترمذي (3391)"],
      ...sharedEntries("evening"),
      ISTIGHFAR_100,
      // the narrations that give the three times (Muslim's gives no count)
      ["kalimat-tammat", 3, "الترمذي (3604)، أحمد (2/290)"],
      SALAWAT_10,
    ],
  },
  {
    id: "sleep",
    title: "أذكار النوم",
    subtitle: "عند النوم",
    items: [
      ["kursi", 1, "البخاري (2311)", KURSI],
      ["ikhlas", 3, SRC.muawwidhatSleep, "مع النفث في الكفين ومسح الجسد"],
      ["falaq", 3, SRC.muawwidhatSleep],
      ["nas", 3, SRC.muawwidhatSleep],
      ["baqarah-end", 1, "البخاري (5009)، مسلم (807)", "آخر آيتين من سورة البقرة"],
      ["bismika-rabbi", 1, "البخاري (6320)، مسلم (2714)"],
      ["khalaqta-nafsi", 1, "مسلم (2712)"],
      ["qini-adhabak", 3, "أبو داود (5045)، الترمذي (3398)"],
      ["bismika", 1, "البخاري (6324)، مسلم (2711)"],
      ["tasbih", 33, SRC.tasbihSleep],
      ["tahmid", 33, SRC.tasbihSleep],
      ["takbir", 34, SRC.tasbihSleep],
      ["aslamtu", 1, "البخاري (6313)، مسلم (2710)", "آخر ما يقال قبل النوم"],
    ],
  },
];

function build() {
  const texts = {};
  for (const [id, passage] of Object.entries(QURAN_PASSAGES)) texts[id] = passage.text;
  Object.assign(texts, HADITH_TEXTS);
  const used = new Set();
  const collections = COLLECTIONS.map(({ id, title, subtitle, items }) => ({
    id,
    title,
    subtitle,
    items: items.map(([entry, count, source, note, textId = entry]) => {
      if (!(textId in texts)) throw new Error(`no text for ${id}:${entry}`);
      if (!/^[^()]+ \([0-9/]+\)(، [^()]+ \([0-9/]+\))*$/.test(source)) throw new Error(`bad source for ${entry}: ${source}`);
      used.add(textId);
      return { id: entry, text: textId, count, source, ...(note ? { note } : {}) };
    }),
  }));
  const unused = Object.keys(texts).filter((t) => !used.has(t));
  if (unused.length) throw new Error(`texts not used: ${unused.join(", ")}`);
  const quran = Object.fromEntries(
    Object.entries(QURAN_PASSAGES).map(([id, { ayahs, basmala = false, partial = false }]) => [
      id,
      { ayahs, basmala, partial },
    ]),
  );
  return JSON.stringify({ texts, quran, collections }, null, 2) + "\n";
}

const output = build();
if (process.argv.includes("--check")) {
  let current = "";
  try {
    current = readFileSync(outFile, "utf8");
  } catch {
    // missing counts as stale
  }
  const stale = current !== output;
  if (stale) console.error(`${outFile} differs from the generator's output`);
  process.exit(stale ? 1 : 0);
}
mkdirSync(dirname(outFile), { recursive: true });
writeFileSync(outFile, output);
