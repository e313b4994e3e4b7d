import { execFileSync } from "node:child_process";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { beforeAll, describe, expect, it } from "vitest";
import { resolveMethodId } from "../engine";
import { CITIES, COUNTRY_NAMES, COUNTRY_NAMES_EN } from "./catalogue";
import { GAZETTEER_COUNTRIES, GAZETTEER_PLACES } from "./gazetteerData";
import {
  gazetteerIfLoaded,
  loadGazetteer,
  MAX_RESULTS,
  nearestPlace,
  needsGazetteer,
  searchPlaces,
  type Gazetteer,
} from "./gazetteer";

let gazetteer: Gazetteer;
beforeAll(async () => {
  expect(gazetteerIfLoaded()).toBeNull();
  gazetteer = await loadGazetteer();
}, 60_000);

const rows = (query: string) =>
  searchPlaces(query, gazetteer).map((r) => `${r.city.nameEn} (${r.city.country})${r.fromCatalogue ? " *" : ""}`);

describe("searching the catalogue and the gazetteer", () => {
  it.each([
    ["Leeds", "Leeds (GB)"],
    ["ليدز", "Leeds (GB)"],
    ["malmo", "Malmö (SE)"],
    ["Malmö", "Malmö (SE)"],
    ["Kuala Terengganu", "Kuala Terengganu (MY)"],
    ["lyon", "Lyon (FR)"],
  ])("%s finds %s first", (query, first) => {
    expect(rows(query)[0]).toBe(first);
  });

  it.each([
    // names people type in English (and other languages) for large cities
    ["Gothenburg", "Göteborg"],
    ["Nuremberg", "Nürnberg"],
    ["Cologne", "Köln"],
    ["Hanover", "Hannover"],
    ["Antwerp", "Antwerpen"],
    ["Seville", "Sevilla"],
    ["Saragossa", "Zaragoza"],
    ["Cracow", "Kraków"],
    ["Breslau", "Wrocław"],
    ["Kiev", "Kyiv"],
    ["Tiflis", "Tbilisi"],
    ["Alma-Ata", "Almaty"],
    ["Calcutta", "Kolkata"],
    ["Madras", "Chennai"],
    ["Bangalore", "Bengaluru"],
    ["Poona", "Pune"],
    ["Peking", "Beijing"],
    ["Canton", "Guangzhou"],
    ["Rangoon", "Yangon"],
    ["Saigon", "Ho Chi Minh City"],
    ["Pusan", "Busan"],
    // accents and special letters, typed or left out
    ["goteborg", "Göteborg"],
    ["Göteborg", "Göteborg"],
    ["krakow", "Kraków"],
    ["lodz", "Łódź"],
    ["Łódź", "Łódź"],
    ["wroclaw", "Wrocław"],
    ["zurich", "Zürich"],
    ["sanliurfa", "Şanlıurfa"],
    ["Şanlıurfa", "Şanlıurfa"],
    ["alesund", "Ålesund"],
    ["tromso", "Tromsø"],
    ["Tromsø", "Tromsø"],
  ])("%s finds %s first", (query, name) => {
    expect(searchPlaces(query, gazetteer)[0]?.city.nameEn).toBe(name);
  });

  it("stores a gazetteer place like a catalogue city and names its region and country", () => {
    const [leeds] = searchPlaces("Leeds", gazetteer);
    expect(leeds.city).toEqual({
      id: "gn-2644688",
      name: "ليدز",
      nameEn: "Leeds",
      country: "GB",
      latitude: 53.7965,
      longitude: -1.5478,
      timeZone: "Europe/London",
    });
    expect(leeds.detail).toBe("England، المملكة المتحدة");
    // a country the catalogue does not name gets its Arabic name from CLDR
    expect(searchPlaces("Tokyo", gazetteer)[0].detail).toBe("اليابان");
  });

  it("keeps the catalogue's cities first, then ranks by match quality and population", () => {
    expect(rows("houston")[0]).toBe("Houston (US) *");
    const london = rows("london");
    expect(london[0]).toBe("London (GB) *");
    expect(london.slice(1, 3)).toEqual(["London (CA)", "Londonderry County Borough (GB)"]);
    // every whole-name match comes before any town that only contains the name
    const springfield = searchPlaces("springfield", gazetteer).map((r) => r.city.nameEn);
    expect(springfield.slice(0, 3)).toEqual(["Springfield", "Springfield", "Springfield"]);
    expect(
      new Set(
        searchPlaces("springfield", gazetteer)
          .slice(0, 3)
          .map((r) => r.detail),
      ),
    ).toEqual(new Set(["Missouri، الولايات المتحدة", "Massachusetts، الولايات المتحدة", "Illinois، الولايات المتحدة"]));
  });

  it("answers a query typed letter by letter as it answers it typed at once", () => {
    for (const word of ["Springfield", "سبرينغفيلد", "san j"]) {
      let typed: string[] = [];
      for (let n = 1; n <= word.length; n++) typed = rows(word.slice(0, n));
      rows("zz");
      expect(typed).toEqual(rows(word));
      expect(typed.length).toBeGreaterThan(1);
    }
  });

  it("shows at most fifty rows for a query, the whole catalogue for none, nothing for a misspelling", () => {
    expect(searchPlaces("a", gazetteer)).toHaveLength(MAX_RESULTS);
    expect(searchPlaces("  ", gazetteer)).toHaveLength(163);
    expect(searchPlaces("Leedsz", gazetteer)).toEqual([]);
  });

  it("loads the gazetteer only for a query the catalogue cannot fill", () => {
    expect(needsGazetteer("")).toBe(false);
    expect(needsGazetteer("مكة")).toBe(true);
    expect(needsGazetteer("a")).toBe(false);
  });

  it.each([
    ["Leeds", "mwl"],
    ["Bandar Seri Begawan", "singapore"],
    ["Tokyo", "umm_al_qura"], // a country without a method of its own keeps the general default
  ])("gives %s the automatic method of its country (%s)", (query, method) => {
    expect(resolveMethodId({ method: "auto" }, searchPlaces(query, gazetteer)[0].city.country)).toBe(method);
  });

  it("finds the nearest place of a point", () => {
    expect(nearestPlace(gazetteer, 51.8, -1.25).nameEn).toBe("Kidlington");
    expect(nearestPlace(gazetteer, 51.8, -1.25).timeZone).toBe("Europe/London");
    expect(nearestPlace(gazetteer, 21.42, 39.83).id).toBe("makkah");
  });
});

describe("country names", () => {
  const codes = [...new Set([...CITIES, ...GAZETTEER_PLACES].map((p) => p.country))];
  const arabic = (code: string) => COUNTRY_NAMES[code] ?? GAZETTEER_COUNTRIES[code]?.[0];
  const english = (code: string) => COUNTRY_NAMES_EN[code] ?? GAZETTEER_COUNTRIES[code]?.[1];

  it("gives every country of the catalogue and the gazetteer an Arabic and an English name", () => {
    expect(codes.length).toBeGreaterThan(200);
    const missing = codes.filter((c) => !/^[\u0600-\u06FF][\u0600-\u06FF ()-]*$/.test(arabic(c) ?? "") || !english(c));
    expect(missing).toEqual([]);
  });

  it("never gives two countries the same Arabic name", () => {
    const byName = new Map<string, string[]>();
    for (const code of codes) byName.set(arabic(code) ?? "", [...(byName.get(arabic(code) ?? "") ?? []), code]);
    expect([...byName.values()].filter((c) => c.length > 1)).toEqual([]);
  });

  it.each([
    ["MD", "مولدوفا", "Moldova"],
    ["MV", "جزر المالديف", "Maldives"],
    ["LT", "ليتوانيا", "Lithuania"],
    ["RS", "صربيا", "Serbia"],
    ["VN", "فيتنام", "Vietnam"],
    ["CD", "الكونغو - كينشاسا", "Congo - Kinshasa"],
    ["KR", "كوريا الجنوبية", "South Korea"],
    // the catalogue's own names stay
    ["PS", "فلسطين", "Palestine"],
    ["TR", "تركيا", "Turkey"],
  ])("names %s «%s» and %s", (code, ar, en) => {
    expect([arabic(code), english(code)]).toEqual([ar, en]);
  });

  it("finds a town by its country's everyday name", () => {
    expect(searchPlaces("مولدوفا", gazetteer)[0]?.city.country).toBe("MD");
    expect(searchPlaces("Moldova", gazetteer)[0]?.city.country).toBe("MD");
  });
});

describe("gazetteer data", () => {
  it("is what the generator writes from GeoNames, CLDR and iso-codes", () => {
    const script = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "scripts", "gen-gazetteer.mjs");
    expect(() => execFileSync(process.execPath, [script, "--check"], { stdio: "pipe" })).not.toThrow();
  }, 60_000);
});
