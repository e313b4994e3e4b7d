import { describe, expect, it } from "vitest";
import {
  arabicCandidates,
  chooseArabicNames,
  formRule,
  latinNames,
  skeletonDistance,
  type NamedPlace,
} from "../../scripts/arabic-names.mjs";
import { GAZETTEER_PLACES } from "./gazetteerData";
import { searchPlaces, loadGazetteer } from "./gazetteer";

const COUNTRIES = new Set(["فلسطين", "الأردن", "كولومبيا", "لوكسمبورغ"]);

// Real GeoNames names of real towns.
describe("an Arabic name's form", () => {
  it.each([
    ["حيفا", ""],
    ["نزوى", ""], // «ى» at a word's end is Arabic spelling
    ["لىما", "dotless-ya"],
    ["مانىلا", "dotless-ya"],
    ["تىرانا", "dotless-ya"],
    ["حیفا", "script"], // Persian «ی»
    ["مسکیت", "script"],
    ["گووتھنبرگ", "script"],
    ["ئويتوغراق", "script"], // Uyghur, for Oytograk
    ["ضلع سوما", "area"],
    ["مدينة زايد", "area"],
    ["مَدِينَة حَمَد", "area"],
    ["شعبية يفرن", "area"],
    ["فلسطين", "country"], // Palestine, Texas
    ["لوكسمبورغ", "country"],
  ])("%s: %s", (name, rule) => {
    expect(formRule(name, COUNTRIES)).toBe(rule);
  });
});

describe("an Arabic name's consonants against the town's Latin names", () => {
  it.each([
    ["حيفا", ["Haifa"]],
    ["غوتنبرغ", ["Gothenburg"]],
    ["جوتنبرج", ["Gothenburg"]],
    ["فروتسواف", ["Wrocław"]],
    ["فيسبادن", ["Wiesbaden"]],
    ["لورد", ["Lourdes"]],
    ["الدمام", ["Ad Dammam"]],
    ["الفلوجة", ["Al Fallūjah"]],
    ["مانشستر", ["Manchester"]],
    ["شيكاغو", ["Chicago"]],
    ["تشيستوخوفا", ["Częstochowa"]],
    ["ميسكيت", ["Mesquite"]],
    ["سعرد", ["Siirt"]],
  ])("%s spells %s", (arabic, latin) => {
    expect(skeletonDistance(arabic, latin)).toBeLessThanOrEqual(0.5);
  });

  it.each([
    ["جحفية", ["Haifa"]],
    ["موسكو", ["Mesquite"]],
    ["ربك", ["Kosti"]],
    ["خوزه ازوتا", ["Ixtapa-Zihuatanejo"]],
    ["توربو", ["Valledupar"]],
    ["أبولوسكي", ["Opole"]],
  ])("%s does not spell %s", (arabic, latin) => {
    expect(skeletonDistance(arabic, latin)).toBeGreaterThanOrEqual(1);
  });

  it("reads only capitalised Latin alternates: lower-case ones romanise other scripts' names", () => {
    const haifa = ["Chaifa", "Hefa", "hyfa", "jhfyt", "Хайфа", "جحفية", "حيفا، إسرائيل"];
    expect(latinNames("Haifa", "Haifa", haifa)).toEqual(["Haifa", "Chaifa", "Hefa"]);
    expect(arabicCandidates(haifa)).toEqual(["جحفية", "حيفا"]);
  });
});

describe("choosing a town's Arabic name", () => {
  const place = (id: number, name: string, country: string, population: number, alternates: string[]): NamedPlace => ({
    id,
    country,
    population,
    candidates: arabicCandidates(alternates),
    own: [name, name],
    latin: latinNames(name, name, alternates),
    report: true,
  });
  const fixture = [
    place(294801, "Haifa", "IL", 285316, [
      "Aifa",
      "Chaifa",
      "Hefa",
      "Khajfa",
      "jhfyt",
      "جحفية",
      "حيفا",
      "حیفا",
      "حەیفا",
    ]),
    place(524901, "Moscow", "RU", 10381222, ["Moskva", "Moscou", "موسكو", "مسکو"]),
    place(4710826, "Mesquite", "US", 144788, ["Meskit", "Meskvit", "مسکیت، تگزاس", "موسكو", "میسکوٹ"]),
    place(3936456, "Lima", "PE", 7737002, ["Limae", "lyma", "لىما", "ليما", "لیما"]),
    place(1701668, "Manila", "PH", 1600000, ["Maynila", "مانىلا", "مانيلا", "مانیل", "مانیلا"]),
    place(371760, "Kosti", "SD", 345068, ["Kusti", "ربك"]),
    place(4720039, "Palestine", "US", 18712, ["فلسطين"]),
    // the town and its prefecture, a letter or so from "Minokamo-chhi"
    place(6822217, "Minokamo", "JP", 56972, ["Mino-Kamo", "Minokamo-chhi", "مينوكامو غيفو"]),
  ];
  const { chosen, removed } = chooseArabicNames(fixture, COUNTRIES);

  it.each([
    [294801, "حيفا"],
    [524901, "موسكو"],
    [4710826, ""],
    [3936456, "ليما"],
    [1701668, "مانيلا"],
    [371760, ""],
    [4720039, ""],
    [6822217, ""],
  ])("place %i gets «%s»", (id, name) => {
    expect(chosen.get(id)).toBe(name);
  });

  it("counts the names each rule turned away", () => {
    expect(removed).toEqual({
      script: 8,
      "dotless-ya": 2,
      area: 0,
      country: 1,
      "other-place": 1,
      skeleton: 2,
    });
  });
});

describe("the gazetteer's Arabic names", () => {
  it("hold no Persian letters and no «ى» inside a word", () => {
    const bad = GAZETTEER_PLACES.filter((p) =>
      /[\u067E\u0686\u0698\u06A9\u06AF\u06CC]|\u0649[\u0621-\u064A]/.test(p.nameAr),
    );
    expect(bad.map((p) => `${p.nameEn} ${p.nameAr}`)).toEqual([]);
  });

  it.each([
    [294801, "حيفا"],
    [4710826, ""],
    [3936456, "ليما"],
    [1701668, "مانيلا"],
  ])("names place %i «%s»", (id, name) => {
    expect(GAZETTEER_PLACES.find((p) => p.geonameId === id)?.nameAr).toBe(name);
  });

  it("finds Haifa by its Arabic name", async () => {
    const gazetteer = await loadGazetteer();
    expect(searchPlaces("حيفا", gazetteer)[0]?.city.nameEn).toBe("Haifa");
  }, 60_000);
});
