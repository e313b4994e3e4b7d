import { describe, expect, it } from "vitest";
import { CITIES, COUNTRY_NAMES } from "./catalogue";
import { normalizeArabic, searchCities } from "./search";

const ids = (query: string) => searchCities(query).map((c) => c.id);

describe("normalizeArabic", () => {
  it.each([
    ["عُمان", "عمان"],
    ["عمّان", "عمان"],
    ["مكة", "مكه"],
    ["أإآٱ", "اااا"],
    ["مصطفى", "مصطفي"],
    ["القـاهـرة", "القاهره"],
    ["  Cairo ", "cairo"],
    ["\u064B\u0652 ", ""],
  ])("%j → %j", (input, expected) => {
    expect(normalizeArabic(input)).toBe(expected);
  });
});

describe("searchCities", () => {
  it.each([
    ["مكه", ["makkah"]],
    ["جده", ["jeddah"]],
    ["الاسكندريه", ["alexandria"]],
    ["عمان", ["muscat", "salalah", "sohar", "nizwa", "amman"]],
    ["طرابلس", ["tripoli-lb", "tripoli-ly"]],
    ["ليبيا", ["tripoli-ly", "benghazi", "misrata"]],
    ["الكويت", ["kuwait-city", "jahra"]],
    [" Cairo ", ["cairo"]],
    ["zzz", []],
    ["نيويوركك", []],
  ])("%j finds %j", (query, expected) => {
    expect(ids(query)).toEqual(expected);
  });

  it("matches English names by plain substring, not country codes", () => {
    const found = ids("sa");
    expect(found).toContain("hofuf");
    expect(found).toContain("al-quds");
    expect(found).not.toContain("makkah");
    expect(found).toEqual(CITIES.filter((c) => c.nameEn.toLowerCase().includes("sa")).map((c) => c.id));
  });

  it.each(["", "   ", "\u064E\u0651", " \u0640 "])("lists the whole catalogue for %j", (query) => {
    const all = searchCities(query);
    expect(all).toHaveLength(163);
    expect(all).toEqual(CITIES);
    expect(all).not.toBe(CITIES);
  });

  it("returns a fresh list each time", () => {
    const first = searchCities("");
    first.pop();
    expect(searchCities("")).toHaveLength(163);
  });

  it("has no inherited country names", () => {
    expect(COUNTRY_NAMES["toString"]).toBeUndefined();
    expect(ids("toString")).toEqual([]);
  });
});
