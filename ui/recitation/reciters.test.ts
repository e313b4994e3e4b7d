import { describe, expect, it } from "vitest";
import { DEFAULT_RECITER_ID } from "../state";
import { RECITERS, ayahFileName, ayahUrl, downloadKey, reciterById, surahDownloadFiles } from "./reciters";

describe("reciter catalogue", () => {
  it("has 13 reciters with unique ids, the default sixth, and the styles counted", () => {
    expect(RECITERS).toHaveLength(13);
    expect(new Set(RECITERS.map((r) => r.id)).size).toBe(13);
    expect(RECITERS[5].id).toBe(DEFAULT_RECITER_ID);
    const styles = RECITERS.map((r) => r.style ?? "");
    expect(styles.filter((s) => s === "").length).toBe(5);
    expect(styles.filter((s) => s === "مرتّل").length).toBe(2);
    expect(styles.filter((s) => s === "مجوّد").length).toBe(6);
    for (const r of RECITERS) {
      expect(r.folder).toMatch(/^[A-Za-z0-9_-]+$/);
      // ids name folders on disk: the host accepts a plain path segment only
      expect(r.id).toMatch(/^[a-z0-9-]{1,80}$/);
      expect(r.name).toMatch(/^[\u0600-\u06FF ]+$/);
    }
  });

  it("answers the default reciter for an id it does not know", () => {
    expect(reciterById("husary").folder).toBe("Husary_128kbps");
    expect(reciterById("no-such-reciter")).toBe(RECITERS[5]);
    expect(reciterById(null)).toBe(RECITERS[5]);
  });
});

describe("files and addresses", () => {
  it.each([
    [2, 7, "002007.mp3"],
    [1, 1, "001001.mp3"],
    [114, 6, "114006.mp3"],
    [2, 286, "002286.mp3"],
  ])("ayah %i:%i is %s", (surah, ayah, name) => {
    expect(ayahFileName(surah, ayah)).toBe(name);
  });

  it("builds the server URL from the reciter's folder and the download key from the stored id", () => {
    expect(ayahUrl(reciterById("alafasy"), 2, 7)).toBe("https://everyayah.com/data/Alafasy_128kbps/002007.mp3");
    expect(ayahUrl(reciterById("alafasy"), 2, 7, "http://127.0.0.1:9")).toBe(
      "http://127.0.0.1:9/data/Alafasy_128kbps/002007.mp3",
    );
    expect(downloadKey("gone", 114)).toBe("gone:114");
  });

  it.each([
    [1, ["001001.mp3", "001002.mp3", "001003.mp3", "001004.mp3", "001005.mp3", "001006.mp3", "001007.mp3"]],
    [103, ["001001.mp3", "103001.mp3", "103002.mp3", "103003.mp3"]],
  ])("a download of surah %i fetches %j", (surah, files) => {
    expect(surahDownloadFiles(surah)).toEqual(files);
  });

  it("fetches no basmala for surah 9 and one for each of the others", () => {
    expect(surahDownloadFiles(9)).toHaveLength(129);
    expect(surahDownloadFiles(9)[0]).toBe("009001.mp3");
    expect(surahDownloadFiles(2)).toHaveLength(287);
  });
});
