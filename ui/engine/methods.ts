// Named calculation methods, the table the user chooses from, the default method by
// country, the user's calculation settings and the parameter record for one day.

import { Rounding, type Coordinates } from "./astronomy";
import {
  CalculationParameters,
  Madhab,
  PolarCircleResolution,
  recommendedHighLatitudeRule,
  type HighLatitudeRule,
  type PrayerAdjustments,
} from "./solver";

function preset(
  method: string,
  fajrAngle: number,
  ishaAngle: number,
  ishaInterval: number,
  maghribAngle: number,
  methodAdjustments: Partial<PrayerAdjustments> = {},
  rounding: Rounding = Rounding.Nearest,
): () => CalculationParameters {
  return () => {
    const p = new CalculationParameters(method, fajrAngle, ishaAngle, ishaInterval, maghribAngle);
    Object.assign(p.methodAdjustments, methodAdjustments);
    p.rounding = rounding;
    return p;
  };
}

/** The presets; each call returns a new record. */
export const CalculationMethod = {
  MuslimWorldLeague: preset("MuslimWorldLeague", 18, 17, 0, 0, { dhuhr: 1 }),
  Egyptian: preset("Egyptian", 19.5, 17.5, 0, 0, { dhuhr: 1 }),
  Karachi: preset("Karachi", 18, 18, 0, 0, { dhuhr: 1 }),
  UmmAlQura: preset("UmmAlQura", 18.5, 0, 90, 0),
  Dubai: preset("Dubai", 18.2, 18.2, 0, 0, { sunrise: -3, dhuhr: 3, asr: 3, maghrib: 3 }),
  MoonsightingCommittee: preset("MoonsightingCommittee", 18, 18, 0, 0, { dhuhr: 5, maghrib: 3 }),
  NorthAmerica: preset("NorthAmerica", 15, 15, 0, 0, { dhuhr: 1 }),
  Kuwait: preset("Kuwait", 18, 17.5, 0, 0),
  Qatar: preset("Qatar", 18, 0, 90, 0),
  Singapore: preset("Singapore", 20, 18, 0, 0, { dhuhr: 1 }, Rounding.Up),
  Tehran: preset("Tehran", 17.7, 14, 0, 4.5),
  Turkey: preset("Turkey", 18, 17, 0, 0, { sunrise: -7, dhuhr: 5, asr: 4, maghrib: 7 }),
  /** Method "Other" from two angles alone. */
  Other: (fajrAngle: number, ishaAngle: number): CalculationParameters =>
    new CalculationParameters("Other", fajrAngle, ishaAngle),
} as const;

export type MethodId =
  | "umm_al_qura"
  | "egyptian"
  | "mwl"
  | "karachi"
  | "dubai"
  | "kuwait"
  | "qatar"
  | "jordan"
  | "morocco"
  | "tunisia"
  | "turkey"
  | "tehran"
  | "singapore"
  | "north_america"
  | "moonsighting";

export interface CalculationMethodEntry {
  id: MethodId;
  /** Arabic name shown to the user. */
  name: string;
  /** Fixed Arabic description (not shown by any screen). */
  details: string;
  /** A new parameter record on every read. */
  readonly params: CalculationParameters;
}

function entry(id: MethodId, name: string, details: string, make: () => CalculationParameters): CalculationMethodEntry {
  return Object.freeze({
    id,
    name,
    details,
    get params() {
      return make();
    },
  });
}

/**
 * The fifteen methods the user can choose, by id; `Object.values` iterates them in the
 * order they are offered.
 */
export const CALCULATION_METHODS: Readonly<Record<MethodId, CalculationMethodEntry>> = Object.freeze({
  umm_al_qura: entry(
    "umm_al_qura",
    "أم القرى (مكة المكرمة)",
    "الفجر ١٨٫٥° — العشاء بعد المغرب بـ٩٠ دقيقة (١٢٠ في رمضان)",
    CalculationMethod.UmmAlQura,
  ),
  egyptian: entry(
    "egyptian",
    "الهيئة المصرية العامة للمساحة",
    "الفجر ١٩٫٥° — العشاء ١٧٫٥°",
    CalculationMethod.Egyptian,
  ),
  mwl: entry("mwl", "رابطة العالم الإسلامي", "الفجر ١٨° — العشاء ١٧°", CalculationMethod.MuslimWorldLeague),
  karachi: entry("karachi", "جامعة العلوم الإسلامية بكراتشي", "الفجر ١٨° — العشاء ١٨°", CalculationMethod.Karachi),
  dubai: entry("dubai", "دبي (الإمارات)", "الفجر ١٨٫٢° — العشاء ١٨٫٢°", CalculationMethod.Dubai),
  kuwait: entry("kuwait", "الكويت", "الفجر ١٨° — العشاء ١٧٫٥°", CalculationMethod.Kuwait),
  qatar: entry("qatar", "قطر", "الفجر ١٨° — العشاء بعد المغرب بـ٩٠ دقيقة", CalculationMethod.Qatar),
  jordan: entry("jordan", "الأردن", "الفجر ١٨° — العشاء ١٨°", () => CalculationMethod.Other(18, 18)),
  morocco: entry("morocco", "المغرب", "الفجر ١٩° — العشاء ١٧°", () => CalculationMethod.Other(19, 17)),
  tunisia: entry("tunisia", "تونس", "الفجر ١٨° — العشاء ١٨°", () => CalculationMethod.Other(18, 18)),
  turkey: entry(
    "turkey",
    "رئاسة الشؤون الدينية التركية",
    "الفجر ١٨° — العشاء ١٧° مع تعديلات تمكين",
    CalculationMethod.Turkey,
  ),
  tehran: entry("tehran", "معهد الجيوفيزياء بطهران", "الفجر ١٧٫٧° — العشاء ١٤°", CalculationMethod.Tehran),
  singapore: entry("singapore", "سنغافورة وماليزيا وإندونيسيا", "الفجر ٢٠° — العشاء ١٨°", CalculationMethod.Singapore),
  north_america: entry(
    "north_america",
    "أمريكا الشمالية (ISNA)",
    "الفجر ١٥° — العشاء ١٥°",
    CalculationMethod.NorthAmerica,
  ),
  moonsighting: entry(
    "moonsighting",
    "لجنة رؤية الهلال",
    "الفجر ١٨° — العشاء ١٨° مع تعديل موسمي",
    CalculationMethod.MoonsightingCommittee,
  ),
});

export const DEFAULT_METHOD_ID: MethodId = "umm_al_qura";

export function isMethodId(value: unknown): value is MethodId {
  return typeof value === "string" && Object.prototype.hasOwnProperty.call(CALCULATION_METHODS, value);
}

const COUNTRIES_BY_METHOD: ReadonlyArray<[MethodId, string]> = [
  ["umm_al_qura", "SA YE"],
  ["egyptian", "EG SD SS LY SY LB IQ PS IL"],
  ["jordan", "JO"],
  ["dubai", "AE"],
  ["kuwait", "KW"],
  ["qatar", "QA"],
  ["morocco", "MA"],
  ["mwl", "DZ GB IE FR DE NL BE LU CH AT IT ES PT DK SE NO FI PL CZ HU GR BA AL XK MK RS HR SI BG RO"],
  ["tunisia", "TN"],
  ["turkey", "TR"],
  ["tehran", "IR"],
  ["karachi", "PK IN BD AF"],
  ["singapore", "SG MY ID BN"],
  ["north_america", "US CA"],
];

/** Upper-case ISO 3166 alpha-2 country code → method id. */
export const COUNTRY_METHODS: Readonly<Record<string, MethodId>> = Object.freeze(
  Object.fromEntries(COUNTRIES_BY_METHOD.flatMap(([id, codes]) => codes.split(" ").map((code) => [code, id] as const))),
);

/** The method id for a country code (any case); absent, empty or unknown codes give umm_al_qura. */
export function defaultMethodForCountry(countryCode?: string | null): MethodId {
  if (!countryCode) return DEFAULT_METHOD_ID;
  return METHOD_BY_COUNTRY.get(countryCode) ?? METHOD_BY_COUNTRY.get(countryCode.toUpperCase()) ?? DEFAULT_METHOD_ID;
}

const METHOD_BY_COUNTRY: ReadonlyMap<string, MethodId> = new Map(Object.entries(COUNTRY_METHODS));

/** The user's calculation settings (the settings field `calc`). */
export interface CalcSettings {
  /** "auto" or a method id of the table. */
  method: "auto" | MethodId;
  /** "shafi" or "hanafi". */
  madhab: Madhab;
  /** "auto" or a high-latitude rule value. */
  highLatitudeRule: "auto" | HighLatitudeRule;
  /** Whole minutes, −30 … +30 on the settings screen. */
  adjustments: PrayerAdjustments;
  /** In Ramadan an isha interval becomes 120 minutes. */
  ramadanIshaExtension: boolean;
  /** How days without a sunrise or a sunset are resolved. */
  polarCircleResolution: PolarCircleResolution;
}

/** New default calculation settings. */
export function defaultCalcSettings(): CalcSettings {
  return {
    method: "auto",
    madhab: Madhab.Shafi,
    highLatitudeRule: "auto",
    adjustments: { fajr: 0, sunrise: 0, dhuhr: 0, asr: 0, maghrib: 0, isha: 0 },
    ramadanIshaExtension: true,
    polarCircleResolution: PolarCircleResolution.AqrabYaum,
  };
}

/** The default calculation settings (frozen; use defaultCalcSettings() for a copy to change). */
export const DEFAULT_CALC_SETTINGS: Readonly<CalcSettings> = (() => {
  const settings = defaultCalcSettings();
  Object.freeze(settings.adjustments);
  return Object.freeze(settings);
})();

/**
 * The method in force: the country's default for "auto", else the stored id. A stored id
 * that is not in the table falls back to the default method.
 */
export function resolveMethodId(calc: Pick<CalcSettings, "method">, countryCode?: string | null): MethodId {
  if (calc.method === "auto") return defaultMethodForCountry(countryCode);
  return isMethodId(calc.method) ? calc.method : DEFAULT_METHOD_ID;
}

/** The polar-circle resolution chosen; settings from before the choice existed take the nearest day. */
export function polarResolutionOf(calc: Pick<CalcSettings, "polarCircleResolution">): PolarCircleResolution {
  return calc.polarCircleResolution ?? PolarCircleResolution.AqrabYaum;
}

/**
 * The parameter record for one day. `inRamadan` may be a function; it is then called
 * only when the Ramadan isha extension can apply (extension on, method with an interval).
 */
export function buildParameters(
  calc: CalcSettings,
  countryCode: string | null | undefined,
  coordinates: Coordinates,
  inRamadan: boolean | (() => boolean),
): CalculationParameters {
  const p = CALCULATION_METHODS[resolveMethodId(calc, countryCode)].params;
  p.madhab = calc.madhab === Madhab.Hanafi ? Madhab.Hanafi : Madhab.Shafi;
  p.highLatitudeRule =
    calc.highLatitudeRule === "auto" ? recommendedHighLatitudeRule(coordinates) : calc.highLatitudeRule;
  p.adjustments = { ...calc.adjustments };
  // Only days without a sunrise or a sunset are resolved; every other day is untouched.
  p.polarCircleResolution = polarResolutionOf(calc);
  if (
    calc.ramadanIshaExtension === true &&
    p.ishaInterval > 0 &&
    (typeof inRamadan === "function" ? inRamadan() : inRamadan === true)
  ) {
    p.ishaInterval = 120;
  }
  return p;
}
