// The world gazetteer (data/gazetteer, written by scripts/gen-gazetteer.mjs), parsed. This
// module is its own chunk: the picker imports it only when the catalogue alone cannot answer.
import places from "../../data/gazetteer/places.tsv?raw";
import meta from "../../data/gazetteer/meta.json";

/** One gazetteer place, as the data holds it. */
export interface GazetteerPlace {
  readonly geonameId: number;
  /** GeoNames' name, in Latin letters. */
  readonly nameEn: string;
  /** Other Latin spellings search also matches. */
  readonly spellings: readonly string[];
  /** Arabic name, or "" when GeoNames has none we can use. */
  readonly nameAr: string;
  readonly country: string;
  /** Region name, or "" when the data does not name it. */
  readonly region: string;
  readonly latitude: number;
  readonly longitude: number;
  readonly timeZone: string;
  readonly population: number;
}

/** The places, most populous first. */
export const GAZETTEER_PLACES: readonly GazetteerPlace[] = places
  .split("\n")
  .filter((line) => line !== "")
  .map((line) => {
    const [id, nameEn, spellings, nameAr, country, region, lat, lon, zone, population] = line.split("\t");
    return {
      geonameId: Number(id),
      nameEn,
      spellings: spellings === "" ? [] : spellings.split("|"),
      nameAr,
      country,
      region: region === "" ? "" : ((meta.regions as Record<string, string>)[`${country}-${region}`] ?? ""),
      latitude: Number(lat),
      longitude: Number(lon),
      timeZone: meta.zones[Number(zone)],
      population: Number(population),
    };
  });

/** Every zone a gazetteer place has. */
export const GAZETTEER_ZONES: readonly string[] = meta.zones;

/** [Arabic, English] name of each country the catalogue does not name. */
export const GAZETTEER_COUNTRIES: Readonly<Partial<Record<string, readonly string[]>>> = meta.countries;
