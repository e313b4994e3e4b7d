import { beforeAll, describe, expect, it } from "vitest";
import { loadGazetteer, searchPlaces, type Gazetteer } from "./gazetteer";
import { editDistance, suggestName } from "./suggest";

let gazetteer: Gazetteer;
beforeAll(async () => {
  gazetteer = await loadGazetteer();
}, 60_000);

describe("editDistance", () => {
  it.each([
    ["manchestr", "manchester", 2, 1],
    ["gotehnburg", "gothenburg", 2, 1], // two letters swapped
    ["kitten", "sitting", 3, 3],
    ["kitten", "sitting", 2, 3], // more than the limit, told as limit + 1
    ["leeds", "leeds", 1, 0],
    ["ab", "abcdef", 2, 3],
  ])("%s → %s (limit %i): %i", (a, b, limit, distance) => {
    expect(editDistance(a, b, limit)).toBe(distance);
  });
});

describe("suggestName", () => {
  it.each([
    ["Manchestr", "Manchester"],
    ["manchestre", "Manchester"],
    ["مانشيستر", "مانشستر"],
    ["الرياظ", "الرياض"],
    ["Birmingam", "Birmingham"],
    ["Stokholm", "Stockholm"],
    // beyond the catalogue
    ["Leedz", "Leeds"],
    ["Gothenbrug", "Gothenburg"],
    ["Edinbrugh", "Edinburgh"],
    ["ليدس", "ليدز"],
  ])("%s → %s", (query, name) => {
    expect(suggestName(query, gazetteer)).toBe(name);
    // and the suggestion, searched, finds a place
    expect(searchPlaces(name, gazetteer).length).toBeGreaterThan(0);
  });

  it.each([
    ["qqqzzz"], // nothing near
    ["Mxnchxstxr"], // three mistakes
    ["Lxxds"], // two mistakes in a short word
    ["Led"], // too short to judge
    [""],
  ])("suggests nothing for %j", (query) => {
    expect(suggestName(query, gazetteer)).toBeNull();
  });

  it("suggests catalogue cities before the gazetteer is loaded", () => {
    expect(suggestName("Manchestr", null)).toBe("Manchester");
    expect(suggestName("Leedz", null)).toBeNull();
  });
});
