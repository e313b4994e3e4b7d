// Country names from CLDR (npm cldr-localenames-full, Unicode License v3), shared by the data
// generators: the Arabic name shown under a town and the English name people search by.
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const require = createRequire(join(root, "ui", "package.json"));
const territories = (locale) =>
  require(`cldr-localenames-full/main/${locale}/territories.json`).main[locale].localeDisplayNames.territories;

const AR = territories("ar");
const EN = territories("en");

/** CLDR's version, for the attribution. */
export const CLDR_VERSION = require("cldr-localenames-full/package.json").version;

/**
 * [Arabic, English] name of a country. The Arabic name is CLDR's short form where it has one
 * ("هونغ كونغ" rather than the administrative title); the English one is CLDR's standard form,
 * which is the everyday name ("Moldova", "Congo - Kinshasa").
 */
export function cldrCountryName(code) {
  const ar = AR[`${code}-alt-short`] ?? AR[code];
  const en = EN[code];
  if (!ar || !en || ar === code || en === code) throw new Error(`country ${code} has no CLDR name`);
  return [ar, en];
}

/** Every English form CLDR gives a country (standard, short, variant). */
export function cldrEnglishForms(code) {
  return [EN[code], EN[`${code}-alt-short`], EN[`${code}-alt-variant`]].filter(Boolean);
}

/** Every Arabic form CLDR gives a country (standard, short, variant). */
export function cldrArabicForms(code) {
  return [AR[code], AR[`${code}-alt-short`], AR[`${code}-alt-variant`]].filter(Boolean);
}
