// A place of one's own: a name, coordinates typed by hand and a time zone from the list.
import type { City } from "./catalogue";

export interface OwnPlaceInput {
  name: string;
  latitude: string;
  longitude: string;
  timeZone: string;
}

export type OwnPlaceErrors = Partial<Record<keyof OwnPlaceInput, string>>;

/** The id every place of one's own is stored under. */
export const OWN_PLACE_ID = "own";

// Digits as people type them here: Arabic-Indic or Eastern Arabic-Indic, "٫" or "," for the
// decimal point, "−" for minus.
function plainNumber(text: string): string {
  return text
    .trim()
    .replace(/[\u0660-\u0669]/g, (d) => String(d.charCodeAt(0) - 0x0660))
    .replace(/[\u06F0-\u06F9]/g, (d) => String(d.charCodeAt(0) - 0x06f0))
    .replace(/[\u066B,]/g, ".")
    .replace(/[\u2212\u2013]/g, "-");
}

/** Degrees from the text, or the Arabic message saying what is wrong with it. */
export function parseDegrees(text: string, what: "latitude" | "longitude"): number | { error: string } {
  const [label, limit] = what === "latitude" ? ["خط العرض", 90] : ["خط الطول", 180];
  const plain = plainNumber(text);
  if (plain === "") return { error: `اكتب ${label}.` };
  if (!/^[+-]?(\d+(\.\d*)?|\.\d+)$/.test(plain))
    return { error: `${label} رقم بالدرجات، مثل ${what === "latitude" ? "51.8" : "-1.25"}.` };
  const value = Number(plain);
  if (Math.abs(value) > limit) return { error: `${label} بين −${limit} و${limit} درجة.` };
  // four decimals, like the catalogue's; never "-0"
  return Math.round(value * 1e4) / 1e4 || 0;
}

/**
 * The place to store, or the errors to show beside the fields. `country` is the country of
 * the nearest known place, so the automatic calculation method follows it.
 */
export function validateOwnPlace(
  input: OwnPlaceInput,
  zones: readonly string[],
  country: string,
): { city: City } | { errors: OwnPlaceErrors } {
  const errors: OwnPlaceErrors = {};
  const name = input.name.trim();
  if (name === "") errors.name = "اكتب اسمًا للمكان.";
  const latitude = parseDegrees(input.latitude, "latitude");
  if (typeof latitude !== "number") errors.latitude = latitude.error;
  const longitude = parseDegrees(input.longitude, "longitude");
  if (typeof longitude !== "number") errors.longitude = longitude.error;
  if (!zones.includes(input.timeZone)) errors.timeZone = "اختر منطقة زمنية من القائمة.";
  if (typeof latitude !== "number" || typeof longitude !== "number" || Object.keys(errors).length > 0) {
    return { errors };
  }
  return { city: { id: OWN_PLACE_ID, name, nameEn: name, country, latitude, longitude, timeZone: input.timeZone } };
}
