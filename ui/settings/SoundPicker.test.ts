import { describe, expect, it } from "vitest";
import { ADHAN_SOUND_CATALOGUE } from "../state";
import { FAJR_PHRASE_MARK, fileNameOf, soundChoice, soundOptions } from "./SoundPicker";

describe("sound picker entries", () => {
  const first = ADHAN_SOUND_CATALOGUE.items[0];
  const bundled = { kind: "bundled" as const, id: first.id, name: first.title };

  it("selects the entry of the stored reference", () => {
    expect(soundChoice(null)).toBe("same");
    expect(soundChoice(bundled)).toBe(`bundled:${first.id}`);
    expect(soundChoice({ kind: "file", uri: "/a/b.mp3", name: "b.mp3" })).toBe("file");
    expect(soundChoice({ kind: "system" })).toBe("system");
  });

  it("offers same only where allowed and the user's file only when stored", () => {
    const adhan = soundOptions(bundled, false).map((o) => o.value);
    expect(adhan[0]).toBe(`bundled:${first.id}`);
    expect(adhan).not.toContain("same");
    expect(adhan.at(-1)).toBe("pick");
    expect(adhan).not.toContain("file");
    const fajr = soundOptions({ kind: "file", uri: "C:\\x\\my adhan.mp3", name: "my adhan.mp3" }, true);
    expect(fajr[0]).toEqual({ value: "same", label: "نفس صوت الأذان" });
    expect(fajr.find((o) => o.value === "file")?.label).toBe("my adhan.mp3");
    expect(fajr.at(-1)).toEqual({ value: "pick", label: "اختيار ملف من الجهاز…" });
  });

  it("marks the Fajr phrase only in the Fajr picker", () => {
    for (const sound of ADHAN_SOUND_CATALOGUE.items) {
      const inFajr = soundOptions(null, true).find((o) => o.value === `bundled:${sound.id}`)!.label;
      const inAdhan = soundOptions(bundled, false).find((o) => o.value === `bundled:${sound.id}`)!.label;
      expect(inAdhan).toBe(sound.title);
      expect(inFajr).toBe(sound.hasFajrPhrase ? sound.title + FAJR_PHRASE_MARK : sound.title);
    }
  });

  it.each([
    ["/home/u/adhan.mp3", "adhan.mp3"],
    ["C:\\Users\\u\\fajr.ogg", "fajr.ogg"],
    ["plain.wav", "plain.wav"],
  ])("file name of %s", (path, name) => expect(fileNameOf(path)).toBe(name));
});
