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
    // Latin letters lose their accents and special forms
    ["Göteborg", "goteborg"],
    ["Øresund Ålesund Ærøskøbing", "oresund alesund aeroskobing"],
    ["Straße", "strasse"],
    ["Łódź", "lodz"],
    ["Şanlıurfa Muğla", "sanliurfa mugla"],
    ["İstanbul", "istanbul"],
    ["Zürich Kraków Brașov Hải Phòng", "zurich krakow brasov hai phong"],
    ["Þórshöfn Đà Nẵng", "thorshofn da nang"],
    // Arabic keeps its hamza seats: only Latin letters are folded
    ["مؤتة الطائف", "مؤته الطائف"],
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

  it.each([
    ["egypt", "EG"],
    ["Saudi Arabia", "SA"],
    ["jordan", "JO"],
    ["united", null],
  ])("finds every city of the country %j by its English name", (query, country) => {
    const found = ids(query);
    if (country) expect(found).toEqual(CITIES.filter((c) => c.country === country).map((c) => c.id));
    else expect(found).toEqual(CITIES.filter((c) => ["AE", "GB", "US"].includes(c.country)).map((c) => c.id));
  });

  it.each([
    ["mecca", ["makkah"]],
    ["MEDINA", ["madinah"]],
    ["jeddah", ["jeddah"]],
    ["jiddah", ["jeddah"]],
    ["jidda", ["jeddah"]],
    ["al quds", ["al-quds"]],
    ["marrakech", ["marrakesh"]],
  ])("finds %j by a common English spelling", (query, expected) => {
    expect(ids(query)).toEqual(expected);
  });

  it("matches names, not country codes", () => {
    expect(ids("gb")).toEqual([]);
    expect(ids("ae")).toEqual([]);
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
