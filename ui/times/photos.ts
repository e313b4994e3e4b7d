import catalogue from "../../data/backgrounds/catalogue.json";
import type { CreditedWork } from "../state";
import { SKY_THEME_ORDER, type SkyTheme } from "./sky";

export interface BackgroundPhoto extends CreditedWork {
  themes: SkyTheme[];
  file: string;
  originalName: string;
  asset: string;
}

interface CivilDateLike {
  year: number;
  month: number;
  day: number;
}

/** The source line that marks the application's own pictures. */
export const OWN_PHOTO_SOURCE = "رسومات نورافل الخاصة";

const assets = import.meta.glob("../../data/backgrounds/*.svg", {
  eager: true,
  query: "?url",
  import: "default",
}) as Record<string, string>;

function assetFor(file: string): string | undefined {
  return assets[`../../data/backgrounds/${file}`];
}

// Entries without an image file are left out rather than shown broken.
export const BACKGROUND_PHOTOS: BackgroundPhoto[] = (catalogue as Omit<BackgroundPhoto, "asset">[]).flatMap((p) => {
  const asset = assetFor(p.file);
  return asset ? [{ ...p, themes: [...p.themes], asset }] : [];
});

export function isOwnPhoto(photo: Pick<BackgroundPhoto, "source">): boolean {
  return photo.source === OWN_PHOTO_SOURCE;
}

/** Stable for a whole day and theme; consecutive days walk through the candidates. */
export function choosePhoto(
  theme: SkyTheme,
  date: CivilDateLike,
  photos: readonly BackgroundPhoto[],
): BackgroundPhoto | null {
  const own = photos.filter(isOwnPhoto);
  const pool = own.length > 0 ? own : photos;
  if (pool.length === 0) return null;
  let candidates = pool.filter((p) => p.themes.includes(theme));
  if (candidates.length === 0) candidates = pool.filter((p) => p.themes.length === 0);
  if (candidates.length === 0) candidates = [...pool];
  const dayNumber = Math.floor(Date.UTC(date.year, date.month - 1, date.day) / 86_400_000);
  const n = candidates.length;
  const index = (((dayNumber * 5 + SKY_THEME_ORDER.indexOf(theme)) % n) + n) % n;
  return candidates[index];
}
