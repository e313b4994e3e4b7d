import { execFileSync } from "node:child_process";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import searchText from "@ghoran/text/json/quran-text-tanzil-simple-clean.json";
import { ADHKAR_COLLECTIONS, QURAN_PASSAGES, collectionById } from "./collections";

const SHARED =
  "sayyid-istighfar:1:سيد الاستغفار ushhiduka:4 ma-bi-min-nima:1 bismillah-la-yadurr:3 raditu:3 afini:3 afw-wa-afiya:1 alim-al-ghayb:1 ya-hayy:1 hasbiyallah:7 fath-wa-nasr:1 fitrat-al-islam:1 subhanallah-wabihamdih:100 tahlil-10:10:عشر مرات، أو مرة واحدة عند الكسل";
const ISTIGHFAR = "istighfar-100:100:مائة مرة في اليوم";
const DAY = "kursi:1:آية الكرسي ikhlas:3 falaq:3 nas:3";
const THRICE = "ثلاث مرات بعد الفجر والمغرب";

// id, title, subtitle, then the entries as id:count[:note] in reading order.
const EXPECTED: Array<[string, string, string, string]> = [
  [
    "after-prayer",
    "أذكار بعد الصلاة",
    "بعد السلام من الصلاة المفروضة",
    `istighfar-salam:1 la-mania:1 la-hawla:1 tasbih:33 tahmid:33 takbir:33 tamam-al-miah:1:تمام المائة kursi:1:آية الكرسي ikhlas:1:${THRICE} falaq:1:${THRICE} nas:1:${THRICE} yuhyi-wa-yumit:10:بعد الفجر والمغرب ilman-nafia:1:بعد الفجر`,
  ],
  [
    "morning",
    "أذكار الصباح",
    "من بعد الفجر إلى طلوع الشمس",
    `${DAY} asbahna:1 bika-asbahna:1 ${SHARED} adada-khalqih:3 tahlil-100:100:مائة مرة في اليوم ilman-nafia:1 ${ISTIGHFAR} salawat-10:10`,
  ],
  [
    "evening",
    "أذكار المساء",
    "من بعد العصر إلى غروب الشمس",
    `${DAY} amsayna:1 bika-amsayna:1 ${SHARED} ${ISTIGHFAR} kalimat-tammat:3 salawat-10:10`,
  ],
  [
    "sleep",
    "أذكار النوم",
    "عند النوم",
    "kursi:1:آية الكرسي ikhlas:3:مع النفث في الكفين ومسح الجسد falaq:3 nas:3 baqarah-end:1:آخر آيتين من سورة البقرة bismika-rabbi:1 khalaqta-nafsi:1 qini-adhabak:3 bismika:1 tasbih:33 tahmid:33 takbir:34 aslamtu:1:آخر ما يقال قبل النوم",
  ],
];

// Notes contain spaces, so entries are split where an id starts.
const entries = (list: string) => list.split(/ (?=[a-z][a-z0-9-]*:\d)/);
const describeEntry = (z: { id: string; count: number; note?: string }) =>
  [z.id, z.count, z.note].filter((x) => x !== undefined).join(":");

// Letters only: harakat, Quranic marks, superscript alef and tatweel removed; the alef forms
// with hamza or madda and alef wasla written as bare alef, as in the search text.
function skeleton(text: string): string {
  return text
    .normalize("NFC")
    .replace(/[\u0610-\u061A\u064B-\u065F\u0670\u06D6-\u06ED\u0640]/g, "")
    .replace(/[\u0622\u0623\u0625\u0671]/g, "\u0627")
    .replace(/\s+/g, " ")
    .trim();
}

const clean = searchText as string[];
const AYAH_SEPARATOR = " ۝ ";

describe("adhkar collections", () => {
  it("hold the four collections with their ids, titles, subtitles, counts and notes in order", () => {
    expect(ADHKAR_COLLECTIONS.map((c) => [c.id, c.title, c.subtitle, c.items.map(describeEntry)])).toEqual(
      EXPECTED.map(([id, title, subtitle, list]) => [id, title, subtitle, entries(list)]),
    );
  });

  it("give every entry a text and a reference in the form collection (number)", () => {
    for (const c of ADHKAR_COLLECTIONS) {
      for (const z of c.items) {
        expect(z.text.length, `${c.id}:${z.id}`).toBeGreaterThan(5);
        expect(z.source, `${c.id}:${z.id}`).toMatch(/^[^()]+ \([0-9/]+\)(، [^()]+ \([0-9/]+\))*$/);
      }
    }
  });

  it("say a shared entry with the same text in every collection, and the opening formula alone as one text", () => {
    const textsOf = (id: string) =>
      new Set(ADHKAR_COLLECTIONS.flatMap((c) => c.items.filter((z) => z.id === id).map((z) => z.text)));
    for (const id of [
      "kursi",
      "ikhlas",
      "falaq",
      "nas",
      "tasbih",
      "sayyid-istighfar",
      "hasbiyallah",
      "tahlil-10",
      "istighfar-100",
      "salawat-10",
      "ilman-nafia",
    ]) {
      expect(textsOf(id).size, id).toBe(1);
    }
    const tahlil = collectionById("morning")!.items.find((z) => z.id === "tahlil-100")!.text;
    expect(collectionById("after-prayer")!.items.find((z) => z.id === "tamam-al-miah")!.text).toBe(tahlil);
    expect(collectionById("evening")!.items.find((z) => z.id === "tahlil-10")!.text).toBe(tahlil);
    expect(
      collectionById("after-prayer")!
        .items.find((z) => z.id === "la-mania")!
        .text.startsWith(tahlil),
    ).toBe(true);
  });

  it("say the shared entries with the words of their own time of day", () => {
    const toEvening = (morning: string) =>
      morning
        .replace(/أَصْبَحْتُ/g, "أَمْسَيْتُ")
        .replace(/أَصْبَحْنَا/g, "أَمْسَيْنَا")
        .replace(/أَصْبَحَ/g, "أَمْسَى")
        .replace(/هَذَا الْيَوْمِ/g, "هَذِهِ اللَّيْلَةِ")
        .replace(/(فَتْحَ|نَصْرَ|نُورَ|بَرَكَتَ|هُدَا|بَعْدَ)هُ/g, "$1هَا")
        .replace(/فِيهِ/g, "فِيهَا");
    const text = (collection: string, id: string) => collectionById(collection)!.items.find((z) => z.id === id)!.text;
    for (const [id, morning, evening] of [
      ["ushhiduka", "اللَّهُمَّ إِنِّي أَصْبَحْتُ أُشْهِدُكَ", "اللَّهُمَّ إِنِّي أَمْسَيْتُ أُشْهِدُكَ"],
      ["ma-bi-min-nima", "اللَّهُمَّ مَا أَصْبَحَ بِي", "اللَّهُمَّ مَا أَمْسَى بِي"],
      ["fath-wa-nasr", "أَصْبَحْنَا وَأَصْبَحَ الْمُلْكُ لِلَّهِ رَبِّ", "أَمْسَيْنَا وَأَمْسَى الْمُلْكُ لِلَّهِ رَبِّ"],
      ["fitrat-al-islam", "أَصْبَحْنَا عَلَى فِطْرَةِ الْإِسْلَامِ", "أَمْسَيْنَا عَلَى فِطْرَةِ الْإِسْلَامِ"],
    ]) {
      expect(text("morning", id).startsWith(morning), id).toBe(true);
      expect(text("evening", id).startsWith(evening), id).toBe(true);
      // apart from the time of day, the words are the same
      expect(toEvening(text("morning", id)), id).toBe(text("evening", id));
    }
    // Each cites the narrations whose words and counts it gives: the evening refuge in the
    // perfect words those with its three times, the blessings received the one with
    // «أو بأحد من خلقك», the tahlil those with ten times and with once.
    for (const [collection, id, source] of [
      ["evening", "kalimat-tammat", "الترمذي (3604)، أحمد (2/290)"],
      ["morning", "ma-bi-min-nima", "أبو داود (5073)، النسائي في عمل اليوم والليلة (7)"],
      ["evening", "ma-bi-min-nima", "أبو داود (5073)، النسائي في عمل اليوم والليلة (7)"],
      ["morning", "tahlil-10", "النسائي في عمل اليوم والليلة (24)، أبو داود (5077)"],
      ["evening", "tahlil-10", "النسائي في عمل اليوم والليلة (24)، أبو داود (5077)"],
    ]) {
      expect(collectionById(collection)!.items.find((z) => z.id === id)!.source, `${collection}:${id}`).toBe(source);
    }
  });

  it("take every Quranic passage letter for letter from the shipped search text", () => {
    const basmala = skeleton(clean[0]);
    expect(clean).toHaveLength(6236);
    expect(Object.keys(QURAN_PASSAGES).sort()).toEqual([
      "baqarah-end",
      "falaq",
      "hasbiyallah",
      "ikhlas",
      "kursi",
      "nas",
    ]);
    // Global index of ayah 1 of each surah used; checked against known ayahs below.
    const at = { 2: 7, 9: 1235, 112: 6221, 113: 6225, 114: 6230 } as Record<number, number>;
    for (const [id, passage] of Object.entries(QURAN_PASSAGES)) {
      const ayahs = passage.ayahs.flatMap(([surah, first, last]) =>
        Array.from({ length: last - first + 1 }, (_, i) => skeleton(clean[at[surah] + first - 1 + i])),
      );
      const expected = [...(passage.basmala ? [basmala] : []), ...ayahs];
      for (const c of ADHKAR_COLLECTIONS) {
        const z = c.items.find((item) => item.id === id);
        if (!z) continue;
        const parts = z.text.split(AYAH_SEPARATOR).map(skeleton);
        if (passage.partial) {
          expect(parts).toHaveLength(1);
          expect(expected[0].endsWith(parts[0]), `${c.id}:${id}`).toBe(true);
        } else {
          expect(parts, `${c.id}:${id}`).toEqual(expected);
        }
      }
    }
    // The offsets above point where they should.
    expect(skeleton(clean[at[2] + 254])).toMatch(/^الله لا اله الا هو الحي القيوم/);
    expect(skeleton(clean[at[2] + 284])).toMatch(/^امن الرسول بما انزل اليه من ربه/);
    expect(skeleton(clean[at[2] + 285])).toMatch(/^لا يكلف الله نفسا الا وسعها/);
    expect(skeleton(clean[at[9] + 128])).toMatch(/^فان تولوا فقل حسبي الله/);
    expect(skeleton(clean[at[114] + 5])).toBe("من الجنة والناس");
  });

  it("is what the generator writes", () => {
    const script = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "scripts", "gen-adhkar.mjs");
    expect(() => execFileSync(process.execPath, [script, "--check"], { stdio: "pipe" })).not.toThrow();
  });
});
