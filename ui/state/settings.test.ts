import { afterEach, describe, expect, it, vi } from "vitest";
import { SETTINGS_KEY, createSettingsStore, defaultSettings, locationFromCity, settingsStore } from "./settings";
import { ADHAN_SOUND_CATALOGUE, catalogueSoundRef } from "./sounds";
import {
  AZKAR_KEY,
  DEFAULT_RECITER_ID,
  QURAN_KEY,
  azkarStore,
  createQuranStore,
  quranStore,
  recitationDownloadsStore,
  recitationPlayerStore,
} from "./stores";
import { PersistedStore } from "./store";
import { TestStorage } from "./testStorage";

const load = (text?: string) => {
  const storage = new TestStorage(text === undefined ? {} : { [SETTINGS_KEY]: text });
  return { storage, store: createSettingsStore(storage) };
};

type Tree = { [key: string]: unknown };

const PLAN = {
  startPage: 2,
  days: 30,
  startDay: 20_000,
  readThrough: 41,
  dayStart: { day: 20_003, readThrough: 30 },
  reminder: 1200,
};
const FINISHED = { startPage: 1, days: 30, startDay: 19_000, finishedDay: 19_031 };

const NABAWI = { kind: "bundled", id: "nabawi", name: ADHAN_SOUND_CATALOGUE.items[0].title };

describe("settings defaults", () => {
  it("hold exactly the default record when nothing is stored", () => {
    const s = load().store.get();
    expect(s).toEqual({
      location: null,
      calc: {
        method: "auto",
        madhab: "shafi",
        highLatitudeRule: "auto",
        adjustments: { fajr: 0, sunrise: 0, dhuhr: 0, asr: 0, maghrib: 0, isha: 0 },
        ramadanIshaExtension: true,
        polarCircleResolution: "AqrabYaum",
      },
      hijriAdjustment: 0,
      numerals: "arab",
      clock: "12h",
      alerts: {
        enabled: true,
        prayers: {
          fajr: { mode: "adhan", reminderMinutes: 0 },
          dhuhr: { mode: "adhan", reminderMinutes: 0 },
          asr: { mode: "adhan", reminderMinutes: 0 },
          maghrib: { mode: "adhan", reminderMinutes: 0 },
          isha: { mode: "adhan", reminderMinutes: 0 },
        },
        sunrise: false,
        adhanSound: NABAWI,
        // The default fajr recording is not shipped, so there is no separate fajr sound.
        fajrSound: null,
        shortSound: null,
        azkarMorning: false,
        azkarEvening: false,
        iqama: { fajr: 0, dhuhr: 0, asr: 0, maghrib: 0, isha: 0 },
        iqamaAlert: "notification",
        friday: { reminder: false, reminderMinutes: 45, kahf: false, kahfMinute: 540 },
        suhoorMinutes: 0,
        mutedAdhan: null,
      },
      volume: 0.9,
      showWindowOnAdhan: true,
      pauseMediaOnAdhan: true,
      autostart: true,
      showPhotos: true,
      night: { show: false, duhaMinutes: 15 },
      imsakMinutes: 10,
      hijriFromMaghrib: false,
    });
  });

  it("are fresh records each time", () => {
    const a = defaultSettings();
    a.alerts.prayers.fajr.mode = "off";
    a.calc.adjustments.isha = 9;
    expect(defaultSettings().alerts.prayers.fajr.mode).toBe("adhan");
    expect(defaultSettings().calc.adjustments.isha).toBe(0);
  });
});

describe("loading stored settings", () => {
  it.each(["", "{}", "null", "{not json", "[]", '"text"', "7"])("gives the defaults for %j", (text) => {
    expect(load(text).store.get()).toEqual(defaultSettings());
  });

  it.each(["{not json", "null", "[]"])("says on the console that %j is unusable", (text) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    load(text);
    expect(warn).toHaveBeenCalledTimes(1);
    expect(String(warn.mock.calls[0][0])).toContain(SETTINGS_KEY);
    warn.mockRestore();
  });

  it("merges stored prayers into the defaults, a field missing from a stored prayer taking its default", () => {
    const s = load('{"alerts":{"prayers":{"fajr":{"mode":"off"}}}}').store.get();
    expect(s.alerts.prayers).toEqual({
      fajr: { mode: "off", reminderMinutes: 0 },
      dhuhr: { mode: "adhan", reminderMinutes: 0 },
      asr: { mode: "adhan", reminderMinutes: 0 },
      maghrib: { mode: "adhan", reminderMinutes: 0 },
      isha: { mode: "adhan", reminderMinutes: 0 },
    });
    expect(s.alerts).toMatchObject({
      enabled: true,
      sunrise: false,
      adhanSound: NABAWI,
      fajrSound: null,
      shortSound: null,
    });
  });

  it("merges stored adjustments into the default calculation settings", () => {
    const s = load('{"calc":{"adjustments":{"isha":5}}}').store.get();
    expect(s.calc).toEqual({
      method: "auto",
      madhab: "shafi",
      highLatitudeRule: "auto",
      adjustments: { fajr: 0, sunrise: 0, dhuhr: 0, asr: 0, maghrib: 0, isha: 5 },
      ramadanIshaExtension: true,
      polarCircleResolution: "AqrabYaum",
    });
  });

  it("takes a stored location and sound as stored, without merging", () => {
    const place = {
      cityId: "x",
      name: "س",
      latitude: 1.5,
      longitude: -2,
      country: "EG",
      timeZone: "Africa/Cairo",
      extra: 1,
    };
    const stored = {
      location: place,
      alerts: { adhanSound: { kind: "file", uri: "/a.mp3" }, fajrSound: null },
    };
    const s = load(JSON.stringify(stored)).store.get();
    expect(s.location).toEqual(place);
    expect(s.alerts.adhanSound).toEqual({ kind: "file", uri: "/a.mp3" });
    expect(s.alerts.fajrSound).toBeNull();
  });

  it("keeps defaults where a nested record is stored as something else", () => {
    const s = load('{"calc":null,"alerts":{"prayers":{"fajr":null,"asr":5},"enabled":false},"volume":0.5}').store.get();
    expect(s.calc).toEqual(defaultSettings().calc);
    expect(s.alerts.prayers).toEqual(defaultSettings().alerts.prayers);
    expect(s.alerts.enabled).toBe(false);
    expect(s.volume).toBe(0.5);
  });

  it("carries fields it does not know and writes them back with a set of another field", () => {
    const { store, storage } = load(
      '{"future":{"a":1},"numerals":"latn","calc":{"newRule":"x"},"alerts":{"prayers":{"witr":{"mode":"adhan"}},"beta":true}}',
    );
    store.set({ clock: "24h" });
    const written = storage.json(SETTINGS_KEY) as Record<string, Record<string, Record<string, unknown>>>;
    expect(written.future).toEqual({ a: 1 });
    expect(written.numerals).toBe("latn");
    expect(written.clock).toBe("24h");
    expect(written.calc.newRule).toBe("x");
    expect(written.alerts.beta).toBe(true);
    expect(written.alerts.prayers.witr).toEqual({ mode: "adhan" });
    expect(written.alerts.prayers.isha).toEqual({ mode: "adhan", reminderMinutes: 0 });
  });

  it("writes a complete record at the first change after bad text", () => {
    const { store, storage } = load("null");
    store.set({ volume: 0.4 });
    expect(storage.json(SETTINGS_KEY)).toEqual({ ...defaultSettings(), volume: 0.4 });
  });

  it.each([
    [undefined, []],
    ["null", []],
    ['{"autostart":false,"volume":"loud"}', ["autostart", "volume"]],
  ])("knows which fields %j stored", (text, fields) => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    expect([...load(text).store.storedFields].sort()).toEqual(fields);
    vi.restoreAllMocks();
  });

  it("reads the storage once, when created", () => {
    const { store, storage } = load('{"volume":0.3}');
    storage.items.set(SETTINGS_KEY, '{"volume":0.7}');
    expect(store.get().volume).toBe(0.3);
  });
});

describe("wrongly typed stored settings", () => {
  afterEach(() => vi.restoreAllMocks());

  const place = {
    cityId: "makkah",
    name: "مكة المكرمة",
    latitude: 21.4225,
    longitude: 39.8262,
    country: "SA",
    timeZone: "Asia/Riyadh",
  };
  // Every case also stores a valid place and two valid fields, which must survive.
  const valid = { location: place, numerals: "latn", showPhotos: false };

  it.each<[string, Record<string, unknown>, string[]]>([
    ["volume as text", { volume: "loud" }, ["volume"]],
    ["volume null", { volume: null }, ["volume"]],
    ["volume 1e308", { volume: 1e308 }, ["volume"]],
    ["volume below the range", { volume: 0 }, ["volume"]],
    ["showWindowOnAdhan as text", { showWindowOnAdhan: "yes" }, ["showWindowOnAdhan"]],
    ["pauseMediaOnAdhan as a number", { pauseMediaOnAdhan: 0 }, ["pauseMediaOnAdhan"]],
    ["autostart as a number", { autostart: 1 }, ["autostart"]],
    ["clock and hijri adjustment out of range", { clock: "36h", hijriAdjustment: 7 }, ["clock", "hijriAdjustment"]],
    [
      "alerts entries of the wrong shape",
      {
        alerts: {
          enabled: "true",
          prayers: {
            fajr: "adhan",
            asr: { mode: "loud", reminderMinutes: 15 },
            isha: { mode: "short", reminderMinutes: -5 },
          },
          adhanSound: { kind: "file" },
          fajrSound: 3,
          sunrise: true,
        },
      },
      [
        "alerts.enabled",
        "alerts.prayers.fajr",
        "alerts.prayers.asr.mode",
        "alerts.prayers.isha.reminderMinutes",
        "alerts.adhanSound",
        "alerts.fajrSound",
      ],
    ],
    ["night rows of the wrong shape", { night: { show: "yes", duhaMinutes: 45 } }, ["night.show", "night.duhaMinutes"]],
    [
      "iqama, Friday and Ramadan fields out of range",
      {
        alerts: {
          iqama: { fajr: 61, asr: 20, isha: "10" },
          iqamaAlert: "loud",
          friday: { reminder: true, reminderMinutes: 5, kahfMinute: 1440 },
          suhoorMinutes: -1,
          mutedAdhan: { id: "3", at: 1 },
        },
        imsakMinutes: 25,
        hijriFromMaghrib: "yes",
      },
      [
        "alerts.iqama.fajr",
        "alerts.iqama.isha",
        "alerts.iqamaAlert",
        "alerts.friday.reminderMinutes",
        "alerts.friday.kahfMinute",
        "alerts.suhoorMinutes",
        "alerts.mutedAdhan",
        "imsakMinutes",
        "hijriFromMaghrib",
      ],
    ],
    ["duha minutes not whole", { night: { show: true, duhaMinutes: 12.5 } }, ["night.duhaMinutes"]],
    [
      "calc fields of the wrong type",
      { calc: { madhab: 2, adjustments: { isha: "5", fajr: 2.5, dhuhr: 3 } } },
      ["calc.madhab", "calc.adjustments.isha", "calc.adjustments.fajr"],
    ],
  ])("%s: those fields take their defaults, the rest is kept", (_name, bad, paths) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const s = load(JSON.stringify({ ...valid, ...bad })).store.get() as unknown as Tree;
    const defaults = defaultSettings() as unknown as Tree;
    expect(s.location).toEqual(place);
    expect(s.numerals).toBe("latn");
    expect(s.showPhotos).toBe(false);
    for (const path of paths) {
      const [top, ...rest] = path.split(".");
      const at = (r: Tree) => rest.reduce<unknown>((v, k) => (v as Tree)[k], r[top]);
      expect(at(s), path).toEqual(at(defaults));
      expect(
        warn.mock.calls.some(([m]) => String(m).includes(`settings.${path} `)),
        path,
      ).toBe(true);
    }
    expect(warn).toHaveBeenCalledTimes(paths.length);
  });

  it("keeps the valid parts of a partly wrong alerts record", () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const s = load(
      JSON.stringify({
        alerts: { enabled: "true", sunrise: true, prayers: { asr: { mode: "loud", reminderMinutes: 15 } } },
        calc: { adjustments: { dhuhr: 3 } },
      }),
    ).store.get();
    expect(s.alerts.enabled).toBe(true);
    expect(s.alerts.sunrise).toBe(true);
    expect(s.alerts.prayers.asr).toEqual({ mode: "adhan", reminderMinutes: 15 });
    expect(s.calc.adjustments.dhuhr).toBe(3);
  });

  it("keeps the valid iqama minutes and Friday choices beside a wrong one", () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const s = load(
      JSON.stringify({
        alerts: { iqama: { fajr: 99, asr: 20 }, friday: { reminder: true, reminderMinutes: 200, kahf: true } },
      }),
    ).store.get();
    expect(s.alerts.iqama).toEqual({ fajr: 0, dhuhr: 0, asr: 20, maghrib: 0, isha: 0 });
    expect(s.alerts.friday).toEqual({ reminder: true, reminderMinutes: 45, kahf: true, kahfMinute: 540 });
  });

  it.each([
    ["not a record", "Makkah"],
    ["without coordinates", { cityId: "x", name: "س", country: "SA", timeZone: "Asia/Riyadh" }],
    ["latitude as text", { ...place, latitude: "21.4" }],
    ["no time zone", { ...place, timeZone: "" }],
  ])("a location %s falls back to none, keeping the other fields", (_name, location) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const s = load(JSON.stringify({ location, volume: 0.3 })).store.get();
    expect(s.location).toBeNull();
    expect(s.volume).toBe(0.3);
    expect(warn).toHaveBeenCalledTimes(1);
  });

  it("loads a valid stored record without a word", () => {
    const warn = vi.spyOn(console, "warn");
    const stored = { ...defaultSettings(), location: place, volume: 0.1, hijriAdjustment: -2, clock: "24h" };
    expect(load(JSON.stringify(stored)).store.get()).toEqual(stored);
    expect(warn).not.toHaveBeenCalled();
  });
});

describe("sound catalogue", () => {
  it("keeps its defaults and answers missing ids with null", () => {
    expect(ADHAN_SOUND_CATALOGUE.default).toBe("nabawi");
    expect(ADHAN_SOUND_CATALOGUE.defaultFajr).toBe("malmo-fajr-2012");
    expect(catalogueSoundRef("nabawi")).toEqual(NABAWI);
    expect(catalogueSoundRef("malmo-fajr-2012")).toBeNull();
    expect(catalogueSoundRef("toString")).toBeNull();
  });

  it("describes each recording with its files and credits", () => {
    const ids = new Set<string>();
    for (const item of ADHAN_SOUND_CATALOGUE.items) {
      expect(item.id).toMatch(/^[a-z0-9-]+$/);
      expect(ids.has(item.id)).toBe(false);
      ids.add(item.id);
      expect(item.file).toBe(`${item.id}.mp3`);
      expect(Boolean(item.short) !== Boolean(item.shortSkipped)).toBe(true);
      if (item.short) expect(item.short.file).toBe(`${item.id}-short.mp3`);
      for (const field of [item.title, item.author, item.license, item.sourceUrl, item.source, item.modifications]) {
        expect(field.trim()).not.toBe("");
      }
      expect(Math.round(item.duration * 10) / 10).toBe(item.duration);
    }
    expect(ADHAN_SOUND_CATALOGUE.items[0]).toMatchObject({
      id: "nabawi",
      license: "GPL-2.0-or-later",
      hasFajrPhrase: false,
    });
  });
});

// A stored practice choice that differs from the default in every field.
const PRACTICE = {
  ayahRepeat: 0,
  range: { surah: 2, from: 3, to: 9 },
  rangeRepeat: 4,
  pauseSeconds: 2,
  after: "surah",
  sleepMinutes: 30,
};

describe("store instances", () => {
  it.each([
    [settingsStore, SETTINGS_KEY, defaultSettings()],
    [azkarStore, AZKAR_KEY, { fontSize: 24, progress: {} }],
    [
      quranStore,
      QURAN_KEY,
      {
        fontSize: 30,
        lastRead: null,
        bookmarks: [],
        reciterId: DEFAULT_RECITER_ID,
        downloaded: [],
        followPlayback: true,
        practice: { ayahRepeat: 1, range: null, rangeRepeat: 1, pauseSeconds: 0, after: "range", sleepMinutes: 0 },
        khatmah: null,
        khatmahHistory: [],
      },
    ],
    [recitationDownloadsStore, undefined, { active: {} }],
    [recitationPlayerStore, undefined, { status: "idle", surah: null, ayah: null, reciterId: null, error: null }],
  ])("%#: key %s and initial record", (store, key, initial) => {
    expect((store as { key?: string }).key).toBe(key);
    expect(store.get()).toEqual(initial);
  });

  it("fills a missing field of a stored Quran record from its default", () => {
    const storage = new TestStorage({ [QURAN_KEY]: '{"fontSize":26,"reciterId":"other"}' });
    const store = new PersistedStore(QURAN_KEY, quranStore.get(), { storage });
    expect(store.get()).toEqual({ ...quranStore.get(), fontSize: 26, reciterId: "other", followPlayback: true });
  });

  it.each([
    ["fontSize", "big"],
    ["fontSize", 4000],
    ["lastRead", 7],
    ["lastRead", { surah: 115, ayah: 1, at: 1 }],
    ["bookmarks", 5],
    ["bookmarks", [{ surah: 2, ayah: "x" }]],
    ["downloaded", "alafasy:1"],
    ["reciterId", []],
    ["followPlayback", "yes"],
    ["practice", { ...PRACTICE, ayahRepeat: 11 }],
    ["practice", { ...PRACTICE, sleepMinutes: 20 }],
    ["practice", { ...PRACTICE, range: { surah: 2, from: 9, to: 3 } }],
    ["practice", { ...PRACTICE, after: "never" }],
    ["khatmah", { ...PLAN, startPage: 605 }],
    ["khatmah", { ...PLAN, readThrough: 0 }],
    ["khatmah", { ...PLAN, days: 0 }],
    ["khatmah", "soon"],
    ["khatmahHistory", { startPage: 1 }],
  ])("a stored Quran %s of %j takes its default and keeps the other fields", (field, value) => {
    const good = {
      fontSize: 26,
      lastRead: { surah: 2, ayah: 255, at: 1 },
      bookmarks: [{ surah: 1, ayah: 1, at: 2 }],
      reciterId: "other",
      downloaded: ["other:1"],
      followPlayback: false,
      practice: PRACTICE,
      khatmah: PLAN,
      khatmahHistory: [FINISHED],
      unknown: 1,
    };
    const stored = JSON.stringify({ ...good, [field]: value });
    const store = createQuranStore(new TestStorage({ [QURAN_KEY]: stored }));
    const defaults: Record<string, unknown> = { ...quranStore.get() };
    expect(store.get()).toEqual({ ...good, [field]: defaults[field] });
  });
});

describe("stored khatmah", () => {
  const loadQuran = (fields: Record<string, unknown>) =>
    createQuranStore(new TestStorage({ [QURAN_KEY]: JSON.stringify({ fontSize: 26, ...fields }) })).get();

  it.each([
    ["reminder", "7am", { reminder: null }],
    ["reminder", 1440, { reminder: null }],
    ["dayStart", { day: "x" }, { dayStart: { day: PLAN.startDay, readThrough: PLAN.readThrough } }],
  ])("a damaged plan %s of %j falls back alone; the plan and the store's other fields stay", (field, value, fixed) => {
    expect(loadQuran({ khatmah: { ...PLAN, [field]: value } })).toMatchObject({
      fontSize: 26,
      khatmah: { ...PLAN, ...fixed },
    });
  });

  it("drops a damaged finished plan and keeps the others, at most five", () => {
    const history = [
      FINISHED,
      { ...FINISHED, days: -1 },
      ...[1, 2, 3, 4, 5].map((n) => ({ ...FINISHED, startPage: n })),
    ];
    const kept = loadQuran({ khatmah: PLAN, khatmahHistory: history }).khatmahHistory;
    expect(kept).toEqual([FINISHED, ...[1, 2, 3, 4].map((n) => ({ ...FINISHED, startPage: n }))]);
  });
});

describe("locationFromCity", () => {
  it("copies a city into the settings' location", () => {
    const city = {
      id: "makkah",
      name: "مكة المكرمة",
      nameEn: "Makkah",
      country: "SA",
      latitude: 21.4225,
      longitude: 39.8262,
      timeZone: "Asia/Riyadh",
    };
    expect(locationFromCity(city)).toEqual({
      cityId: "makkah",
      name: "مكة المكرمة",
      latitude: 21.4225,
      longitude: 39.8262,
      country: "SA",
      timeZone: "Asia/Riyadh",
    });
  });
});
