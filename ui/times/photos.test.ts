import { describe, expect, it } from "vitest";
import { BACKGROUND_PHOTOS, OWN_PHOTO_SOURCE, choosePhoto, type BackgroundPhoto } from "./photos";
import { SKY_THEME_ORDER, type SkyTheme } from "./sky";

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
  it("are our own, named, with an image, and every sky has one of its own", () => {
    for (const p of BACKGROUND_PHOTOS) {
      expect(p.source).toBe(OWN_PHOTO_SOURCE);
      expect(p.author).toBe("نورافل");
      expect(p.asset).toMatch(/\.svg$/);
      expect(p.title.length).toBeGreaterThan(0);
    }
    for (const theme of SKY_THEME_ORDER) {
      const chosen = choosePhoto(theme, { year: 2024, month: 3, day: 11 }, BACKGROUND_PHOTOS);
      expect(chosen?.themes, theme).toContain(theme);
    }
  });
});

describe("choosePhoto", () => {
  const day = { year: 2024, month: 3, day: 11 };

  it("alternates pictures of the same theme from day to day", () => {
    const pool = [photo("n1", ["isha"]), photo("d", ["dhuhr"]), photo("n2", ["isha"])];
    const ids = [10, 11, 12, 13].map((d) => choosePhoto("isha", { year: 2025, month: 1, day: d }, pool)?.id);
    expect(new Set(ids)).toEqual(new Set(["n1", "n2"]));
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
    const before = choosePhoto("dhuhr", { year: 1969, month: 12, day: 30 }, [
      photo("a", []),
      photo("b", []),
      photo("c", []),
    ]);
    expect(before).not.toBeUndefined();
  });
});
