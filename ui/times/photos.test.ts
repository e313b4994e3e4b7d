import { describe, expect, it } from "vitest";
import { BACKGROUND_PHOTOS, OWN_PHOTO_SOURCE, choosePhoto, type BackgroundPhoto } from "./photos";
import type { SkyTheme } from "./sky";

function photo(id: string, themes: SkyTheme[], own = true): BackgroundPhoto {
  return {
    id,
    title: id,
    place: "",
    author: "a",
    license: "l",
    licenseUrl: "",
    sourceUrl: "",
    source: own ? OWN_PHOTO_SOURCE : "أرشيف",
    modifications: "",
    themes,
    file: `${id}.svg`,
    originalName: `${id}.svg`,
    asset: `/${id}.svg`,
  };
}

describe("the shipped pictures", () => {
  it("are the six own pictures with their themes, each with an image", () => {
    expect(BACKGROUND_PHOTOS.map((p) => [p.id, p.themes])).toEqual([
      ["own-01", ["isha"]],
      ["own-02", ["fajr"]],
      ["own-03", ["isha"]],
      ["own-04", ["dhuhr"]],
      ["own-05", ["maghrib"]],
      ["own-06", ["asr"]],
    ]);
    for (const p of BACKGROUND_PHOTOS) {
      expect(p.source).toBe(OWN_PHOTO_SOURCE);
      expect(p.author).toBe("نورافل");
      expect(p.asset).toMatch(/own-0\d.*\.svg/);
      expect(p.title.length).toBeGreaterThan(0);
    }
  });
});

describe("choosePhoto", () => {
  // 2024-03-11 is day 19793 since 1970-01-01.
  const day = { year: 2024, month: 3, day: 11 };
  const nextDay = { year: 2024, month: 3, day: 12 };

  it.each([
    ["isha", day, "own-03"], // (19793*5 + 4) mod 2 = 1
    ["isha", nextDay, "own-01"], // (19794*5 + 4) mod 2 = 0
    ["fajr", day, "own-02"],
    ["dhuhr", day, "own-04"],
    ["asr", nextDay, "own-06"],
    ["maghrib", day, "own-05"],
  ] as const)("%s on %o gives %s", (theme, date, id) => {
    expect(choosePhoto(theme, date, BACKGROUND_PHOTOS)?.id).toBe(id);
  });

  it("alternates the two isha pictures from day to day", () => {
    const ids = [10, 11, 12, 13].map((d) => choosePhoto("isha", { year: 2025, month: 1, day: d }, BACKGROUND_PHOTOS)?.id);
    expect(ids[0]).not.toBe(ids[1]);
    expect(ids[0]).toBe(ids[2]);
    expect(ids[1]).toBe(ids[3]);
  });

  it("prefers own pictures, then theme-free ones, then the whole pool", () => {
    const other = photo("x", ["fajr"], false);
    expect(choosePhoto("fajr", day, [other, photo("o", ["isha"])])?.id).toBe("o");
    expect(choosePhoto("fajr", day, [other])?.id).toBe("x");
    const free = [photo("a", ["isha"]), photo("b", []), photo("c", ["asr"])];
    expect(choosePhoto("fajr", day, free)?.id).toBe("b");
    const noneFree = [photo("a", ["isha"]), photo("c", ["asr"])];
    // whole pool: (19793*5 + 0) mod 2 = 1
    expect(choosePhoto("fajr", day, noneFree)?.id).toBe("c");
  });

  it("gives nothing for an empty list and never a negative index", () => {
    expect(choosePhoto("isha", day, [])).toBeNull();
    const before = choosePhoto("dhuhr", { year: 1969, month: 12, day: 30 }, [photo("a", []), photo("b", []), photo("c", [])]);
    expect(before).not.toBeUndefined();
  });
});
