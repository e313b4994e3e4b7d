import { describe, expect, it } from "vitest";
import { renderToStaticMarkup } from "react-dom/server";
import { ADHAN_SOUND_CATALOGUE } from "../state";
import { ICON_NAMES, Icon } from "./Icon";
import { popPage, pushPage } from "./nav";
import { reminderLabel } from "../settings/choices";
import { FAJR_PHRASE_MARK, fileNameOf, soundChoice, soundOptions } from "../settings/SoundPicker";
import { stepperText } from "./Stepper";

describe("stepperText", () => {
  it.each([
    [0, "arab", " د", "٠"],
    [-1, "arab", " د", "\u2212١ د"],
    [30, "arab", " د", "+٣٠ د"],
    [-2, "latn", " يوم", "\u22122 يوم"],
    [12, "latn", " د", "+12 د"],
  ])("%d (%s) reads %j", (value, numerals, unit, text) => {
    expect(stepperText(value, numerals, unit)).toBe(text);
  });
});

describe("reminder labels", () => {
  it.each([
    [0, "arab", "بدون تنبيه قبلها"],
    [15, "arab", "قبلها ١٥ د"],
    [45, "latn", "قبلها 45 د"],
  ])("%d minutes", (m, numerals, label) => expect(reminderLabel(m, numerals)).toBe(label));
});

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

describe("page stack", () => {
  it("pushes and pops but never pops the last page", () => {
    const s = pushPage(pushPage(["home"], "settings"), "city");
    expect(s).toEqual(["home", "settings", "city"]);
    expect(popPage(popPage(s))).toEqual(["home"]);
    expect(popPage(["home"])).toEqual(["home"]);
  });
});

describe("Icon", () => {
  it("draws every name as a stroked line icon in a 24-unit square, each its own drawing", () => {
    expect(ICON_NAMES.length).toBeGreaterThan(0);
    for (const name of ICON_NAMES) {
      const html = renderToStaticMarkup(<Icon name={name} />);
      expect(html).toContain('viewBox="0 0 24 24"');
      expect(html).toContain('width="20"');
      expect(html).toContain('stroke-width="1.8"');
      expect(html).toContain('stroke-linecap="round"');
      expect(html).toContain('stroke-linejoin="round"');
      expect(html).toMatch(/<(path|circle|rect)/);
    }
    const drawings = new Set(ICON_NAMES.map((n) => renderToStaticMarkup(<Icon name={n} />).replace(/data-icon="[^"]+"/, "")));
    expect(drawings.size).toBe(ICON_NAMES.length);
  });
});
