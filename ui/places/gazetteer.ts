// Search beyond the catalogue: the catalogue's cities first, then the world gazetteer, which
// loads (with the time zones its places need) on the first query the catalogue cannot fill.
import { CITIES, COUNTRY_NAMES, COUNTRY_NAMES_EN, type City } from "./catalogue";
import { normalizeArabic, searchCities } from "./search";
import { loadMoreTimeZones } from "../timetable";
import type { GazetteerPlace } from "./gazetteerData";

/** At most this many rows answer a query (an empty query lists the whole catalogue). */
export const MAX_RESULTS = 50;

/** One row of the picker: the place as it would be stored, and the line under its name. */
export interface PlaceRow {
  readonly city: City;
  /** Region (when known) and country, "،" between. */
  readonly detail: string;
  readonly fromCatalogue: boolean;
}

interface IndexedPlace {
  readonly place: GazetteerPlace;
  /** The folded names, each behind a "\n" so a search can tell where a name starts. */
  readonly names: string;
  readonly area: string;
}

/** The loaded gazetteer with its search index. */
export interface Gazetteer {
  readonly places: readonly IndexedPlace[];
  readonly zones: readonly string[];
  readonly countryName: (code: string) => string;
  /** The last query and every place it matched: a longer query only looks among those. */
  last: { q: string; matches: readonly IndexedPlace[] } | null;
}

let loaded: Gazetteer | null = null;
let loading: Promise<Gazetteer> | undefined;

/** The gazetteer when it has loaded, else null. */
export function gazetteerIfLoaded(): Gazetteer | null {
  return loaded;
}

/** Loads the gazetteer and the time zones of its places (once; later calls share it). */
export function loadGazetteer(): Promise<Gazetteer> {
  loading ??= Promise.all([import("./gazetteerData"), loadMoreTimeZones()]).then(
    ([data]) => (loaded = indexGazetteer(data)),
    (error: unknown) => {
      loading = undefined;
      throw error;
    },
  );
  return loading;
}

function indexGazetteer(data: typeof import("./gazetteerData")): Gazetteer {
  const countryName = (code: string) => COUNTRY_NAMES[code] ?? data.GAZETTEER_COUNTRIES[code]?.[0] ?? code;
  const countryNameEn = (code: string) => COUNTRY_NAMES_EN[code] ?? data.GAZETTEER_COUNTRIES[code]?.[1] ?? "";
  const areas = new Map<string, string>();
  const areaOf = (country: string, region: string) => {
    const key = `${country}|${region}`;
    let area = areas.get(key);
    if (area === undefined) {
      area = [region, countryName(country), countryNameEn(country)].map(normalizeArabic).join("\n");
      areas.set(key, area);
    }
    return area;
  };
  const places = data.GAZETTEER_PLACES.map((place) => ({
    place,
    names: [place.nameAr, place.nameEn, ...place.spellings]
      .filter((n) => n !== "")
      .map((n) => "\n" + normalizeArabic(n))
      .join(""),
    area: areaOf(place.country, place.region),
  }));
  const zones = [...new Set([...data.GAZETTEER_ZONES, ...CITIES.map((c) => c.timeZone)])].sort();
  return { places, zones, countryName, last: null };
}

/** The stored shape of a gazetteer place. */
export function cityFromPlace(place: GazetteerPlace): City {
  return {
    id: `gn-${place.geonameId}`,
    name: place.nameAr || place.nameEn,
    nameEn: place.nameEn,
    country: place.country,
    latitude: place.latitude,
    longitude: place.longitude,
    timeZone: place.timeZone,
  };
}

// How well a query matches a place: 0 a whole name, 1 a name's start, 2 a word's start,
// 3 inside a name, 4 its region or country only; -1 not at all.
function matchQuality(entry: IndexedPlace, q: string): number {
  const at = entry.names.indexOf(q);
  if (at < 0) return entry.area.includes(q) ? 4 : -1;
  if (entry.names.includes("\n" + q + "\n") || entry.names.endsWith("\n" + q)) return 0;
  if (entry.names.includes("\n" + q)) return 1;
  if (entry.names.includes(" " + q) || entry.names.includes("-" + q)) return 2;
  return 3;
}

/** Gazetteer places matching a query, best match first, then the most populous; at most `limit`. */
export function searchGazetteer(gazetteer: Gazetteer, query: string, limit = MAX_RESULTS): PlaceRow[] {
  const q = normalizeArabic(query);
  if (q === "" || limit <= 0) return [];
  // typing on narrows the last answer: whatever contains the longer text contains the shorter
  const last = gazetteer.last;
  const candidates = last && q.includes(last.q) ? last.matches : gazetteer.places;
  const byQuality: IndexedPlace[][] = [[], [], [], [], []];
  const matches: IndexedPlace[] = [];
  for (const entry of candidates) {
    const quality = matchQuality(entry, q);
    if (quality < 0) continue;
    matches.push(entry);
    if (byQuality[quality].length < limit) byQuality[quality].push(entry);
  }
  gazetteer.last = { q, matches };
  return byQuality
    .flat()
    .slice(0, limit)
    .map(({ place }) => ({
      city: cityFromPlace(place),
      detail: [place.region, gazetteer.countryName(place.country)].filter((t) => t !== "").join("، "),
      fromCatalogue: false,
    }));
}

/** Whether a query needs the gazetteer: the catalogue's own matches do not fill the list. */
export function needsGazetteer(query: string): boolean {
  return normalizeArabic(query) !== "" && searchCities(query).length < MAX_RESULTS;
}

/**
 * The picker's rows: the catalogue's matches in catalogue order, then the gazetteer's when it
 * is loaded; at most MAX_RESULTS for a query, the whole catalogue for none.
 */
export function searchPlaces(query: string, gazetteer: Gazetteer | null): PlaceRow[] {
  const rows: PlaceRow[] = searchCities(query).map((city) => ({
    city,
    detail: COUNTRY_NAMES[city.country] ?? city.country,
    fromCatalogue: true,
  }));
  if (normalizeArabic(query) === "") return rows;
  const first = rows.slice(0, MAX_RESULTS);
  if (!gazetteer) return first;
  return [...first, ...searchGazetteer(gazetteer, query, MAX_RESULTS - first.length)];
}

/** The gazetteer place or catalogue city nearest to a point (by great-circle distance). */
export function nearestPlace(gazetteer: Gazetteer, latitude: number, longitude: number): City {
  const rad = Math.PI / 180;
  const sinLat = Math.sin(latitude * rad);
  const cosLat = Math.cos(latitude * rad);
  // the largest cosine of the central angle is the shortest distance
  const closeness = (p: { latitude: number; longitude: number }) =>
    sinLat * Math.sin(p.latitude * rad) +
    cosLat * Math.cos(p.latitude * rad) * Math.cos((p.longitude - longitude) * rad);
  let best: City = CITIES[0];
  let bestCloseness = -2;
  for (const city of CITIES) {
    const c = closeness(city);
    if (c > bestCloseness) [best, bestCloseness] = [city, c];
  }
  for (const { place } of gazetteer.places) {
    const c = closeness(place);
    if (c > bestCloseness) [best, bestCloseness] = [cityFromPlace(place), c];
  }
  return best;
}
