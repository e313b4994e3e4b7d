import { describe, expect, it } from "vitest";
import {
  CALCULATION_METHODS,
  COUNTRY_METHODS,
  CalculationMethod,
  DEFAULT_CALC_SETTINGS,
  buildParameters,
  defaultCalcSettings,
  defaultMethodForCountry,
  resolveMethodId,
  type CalcSettings,
} from "./methods";
import { computePrayerTimes } from "./solver";

const MAKKAH = { latitude: 21.4225, longitude: 39.8262 };

describe("presets", () => {
  it.each([
    ["MuslimWorldLeague", 18, 17, 0, 0, { dhuhr: 1 }, "nearest"],
    ["Egyptian", 19.5, 17.5, 0, 0, { dhuhr: 1 }, "nearest"],
    ["Karachi", 18, 18, 0, 0, { dhuhr: 1 }, "nearest"],
    ["UmmAlQura", 18.5, 0, 90, 0, {}, "nearest"],
    ["Dubai", 18.2, 18.2, 0, 0, { sunrise: -3, dhuhr: 3, asr: 3, maghrib: 3 }, "nearest"],
    ["MoonsightingCommittee", 18, 18, 0, 0, { dhuhr: 5, maghrib: 3 }, "nearest"],
    ["NorthAmerica", 15, 15, 0, 0, { dhuhr: 1 }, "nearest"],
    ["Kuwait", 18, 17.5, 0, 0, {}, "nearest"],
    ["Qatar", 18, 0, 90, 0, {}, "nearest"],
    ["Singapore", 20, 18, 0, 0, { dhuhr: 1 }, "up"],
    ["Tehran", 17.7, 14, 0, 4.5, {}, "nearest"],
    ["Turkey", 18, 17, 0, 0, { sunrise: -7, dhuhr: 5, asr: 4, maghrib: 7 }, "nearest"],
  ] as const)("%s", (name, fajrAngle, ishaAngle, ishaInterval, maghribAngle, adjustments, rounding) => {
    const p = CalculationMethod[name]();
    expect(p).toMatchObject({
      method: name,
      fajrAngle,
      ishaAngle,
      ishaInterval,
      maghribAngle,
      rounding,
      madhab: "shafi",
      highLatitudeRule: "middleofthenight",
      polarCircleResolution: "Unresolved",
      shafaq: "general",
      adjustments: { fajr: 0, sunrise: 0, dhuhr: 0, asr: 0, maghrib: 0, isha: 0 },
      methodAdjustments: { fajr: 0, sunrise: 0, dhuhr: 0, asr: 0, maghrib: 0, isha: 0, ...adjustments },
    });
    expect(CalculationMethod[name]()).not.toBe(p);
    p.methodAdjustments.dhuhr = 99;
    expect(CalculationMethod[name]().methodAdjustments.dhuhr).not.toBe(99);
  });

  it("makes the two-angle preset", () => {
    expect(CalculationMethod.Other(19, 17)).toMatchObject({
      method: "Other",
      fajrAngle: 19,
      ishaAngle: 17,
      ishaInterval: 0,
    });
  });
});

describe("CALCULATION_METHODS", () => {
  it("lists the fifteen methods in the order offered", () => {
    expect(Object.keys(CALCULATION_METHODS)).toEqual([
      "umm_al_qura",
      "egyptian",
      "mwl",
      "karachi",
      "dubai",
      "kuwait",
      "qatar",
      "jordan",
      "morocco",
      "tunisia",
      "turkey",
      "tehran",
      "singapore",
      "north_america",
      "moonsighting",
    ]);
    for (const [id, entry] of Object.entries(CALCULATION_METHODS)) expect(entry.id).toBe(id);
  });

  it.each([
    ["umm_al_qura", "أم القرى (مكة المكرمة)", "الفجر ١٨٫٥° — العشاء بعد المغرب بـ٩٠ دقيقة (١٢٠ في رمضان)", "UmmAlQura"],
    ["jordan", "الأردن", "الفجر ١٨° — العشاء ١٨°", "Other"],
    ["morocco", "المغرب", "الفجر ١٩° — العشاء ١٧°", "Other"],
    ["north_america", "أمريكا الشمالية (ISNA)", "الفجر ١٥° — العشاء ١٥°", "NorthAmerica"],
    ["moonsighting", "لجنة رؤية الهلال", "الفجر ١٨° — العشاء ١٨° مع تعديل موسمي", "MoonsightingCommittee"],
  ])("%s is %s", (id, name, details, method) => {
    const entry = CALCULATION_METHODS[id as keyof typeof CALCULATION_METHODS];
    expect(entry).toMatchObject({ name, details });
    expect(entry.params.method).toBe(method);
  });

  it("gives a new parameter record on every read", () => {
    const a = CALCULATION_METHODS.morocco.params;
    expect(a).toMatchObject({ fajrAngle: 19, ishaAngle: 17 });
    a.fajrAngle = 1;
    expect(CALCULATION_METHODS.morocco.params.fajrAngle).toBe(19);
  });
});

describe("default method by country", () => {
  it.each([
    ["JO", "jordan"],
    ["jo", "jordan"],
    ["AU", "umm_al_qura"],
    ["BH", "umm_al_qura"],
    ["OM", "umm_al_qura"],
    ["", "umm_al_qura"],
    [null, "umm_al_qura"],
    [undefined, "umm_al_qura"],
    ["EG", "egyptian"],
    ["IL", "egyptian"],
    ["GB", "mwl"],
    ["XK", "mwl"],
    ["DZ", "mwl"],
    ["MA", "morocco"],
    ["TN", "tunisia"],
    ["TR", "turkey"],
    ["IR", "tehran"],
    ["AF", "karachi"],
    ["BN", "singapore"],
    ["CA", "north_america"],
    ["AE", "dubai"],
    ["KW", "kuwait"],
    ["QA", "qatar"],
    ["YE", "umm_al_qura"],
  ])("%s → %s", (code, id) => {
    expect(defaultMethodForCountry(code)).toBe(id);
    expect(resolveMethodId({ method: "auto" }, code)).toBe(id);
  });

  it("maps 59 country codes", () => {
    expect(Object.keys(COUNTRY_METHODS)).toHaveLength(59);
    expect(Object.values(COUNTRY_METHODS).filter((id) => id === "mwl")).toHaveLength(30);
  });

  it.each([
    ["egyptian", "SA", "egyptian"],
    ["no_such_method", "JO", "umm_al_qura"],
    ["", "JO", "umm_al_qura"],
  ])("a stored method %s (country %s) resolves to %s", (method, code, id) => {
    expect(resolveMethodId({ method } as CalcSettings, code)).toBe(id);
  });
});

describe("buildParameters", () => {
  // Stored settings may hold any text where a choice belongs.
  const calc = (changes: Record<string, unknown> = {}) => ({ ...defaultCalcSettings(), ...changes }) as CalcSettings;

  it.each([
    ["umm_al_qura", true, true, 120],
    ["umm_al_qura", false, true, 90],
    ["umm_al_qura", true, false, 90],
    ["qatar", true, true, 120],
    ["egyptian", true, true, 0],
  ])("%s, Ramadan %s, extension %s: isha interval %i", (method, inRamadan, extension, interval) => {
    const p = buildParameters(calc({ method, ramadanIshaExtension: extension }), "SA", MAKKAH, inRamadan);
    expect(p.ishaInterval).toBe(interval);
  });

  it("asks whether it is Ramadan only when the extension can apply", () => {
    let asked = 0;
    const ask = () => (asked++, true);
    buildParameters(calc({ method: "egyptian" }), null, MAKKAH, ask);
    buildParameters(calc({ ramadanIshaExtension: false }), null, MAKKAH, ask);
    expect(asked).toBe(0);
    expect(buildParameters(calc(), null, MAKKAH, ask).ishaInterval).toBe(120);
    expect(asked).toBe(1);
  });

  it.each([
    [50, "auto", "seventhofthenight"],
    [48, "auto", "middleofthenight"],
    [-50, "auto", "middleofthenight"],
    [50, "twilightangle", "twilightangle"],
    [10, "bogus", "bogus"],
  ])("at latitude %d with rule %s uses %s", (latitude, rule, expected) => {
    const p = buildParameters(calc({ highLatitudeRule: rule }), null, { latitude, longitude: 0 }, false);
    expect(p.highLatitudeRule).toBe(expected);
  });

  it.each([
    ["hanafi", "hanafi"],
    ["shafi", "shafi"],
    ["maliki", "shafi"],
  ])("madhab %s counts as %s", (madhab, expected) => {
    expect(buildParameters(calc({ madhab }), null, MAKKAH, false).madhab).toBe(expected);
  });

  it("copies the user's adjustments and keeps the method's own", () => {
    const settings = calc({
      method: "dubai",
      adjustments: { fajr: 1, sunrise: 2, dhuhr: -3, asr: 4, maghrib: 5, isha: 6 },
    });
    const p = buildParameters(settings, null, MAKKAH, false);
    expect(p.adjustments).toEqual(settings.adjustments);
    expect(p.adjustments).not.toBe(settings.adjustments);
    expect(p.methodAdjustments).toMatchObject({ sunrise: -3, dhuhr: 3, asr: 3, maghrib: 3 });
    expect(p.rounding).toBe("nearest");
    expect(buildParameters(calc({ method: "singapore" }), null, MAKKAH, false).rounding).toBe("up");
  });

  it("lets a user adjustment of −3 cancel Dubai's dhuhr +3", () => {
    const day = { year: 2024, month: 3, day: 11 };
    const dubai = buildParameters(calc({ method: "dubai" }), null, MAKKAH, false);
    const cancelled = buildParameters(
      calc({ method: "dubai", adjustments: { fajr: 0, sunrise: 0, dhuhr: -3, asr: 0, maghrib: 0, isha: 0 } }),
      null,
      MAKKAH,
      false,
    );
    const plain = CalculationMethod.Other(18.2, 18.2);
    expect(computePrayerTimes(MAKKAH, day, dubai).dhuhr - computePrayerTimes(MAKKAH, day, plain).dhuhr).toBe(180_000);
    expect(computePrayerTimes(MAKKAH, day, cancelled).dhuhr).toBe(computePrayerTimes(MAKKAH, day, plain).dhuhr);
  });

  it("never shares a record between days", () => {
    const ramadan = buildParameters(DEFAULT_CALC_SETTINGS, "SA", MAKKAH, true);
    const next = buildParameters(DEFAULT_CALC_SETTINGS, "SA", MAKKAH, false);
    expect(ramadan).not.toBe(next);
    expect([ramadan.ishaInterval, next.ishaInterval]).toEqual([120, 90]);
  });

  it("has the default settings", () => {
    expect(DEFAULT_CALC_SETTINGS).toEqual({
      method: "auto",
      madhab: "shafi",
      highLatitudeRule: "auto",
      adjustments: { fajr: 0, sunrise: 0, dhuhr: 0, asr: 0, maghrib: 0, isha: 0 },
      ramadanIshaExtension: true,
      polarCircleResolution: "AqrabYaum",
    });
    expect(Object.isFrozen(DEFAULT_CALC_SETTINGS.adjustments)).toBe(true);
    expect(defaultCalcSettings()).not.toBe(defaultCalcSettings());
  });
});
