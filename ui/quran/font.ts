import hafsUrl from "@ghoran/text/fonts/uthmanic-hafs/uthmanic-hafs-v22.ttf?url";

/** The family name the Quran text is set in. */
export const QURAN_FONT_FAMILY = "KFGQPCHafs";

let loading: Promise<void> | null = null;

/**
 * Loads the KFGQPC Uthmanic Hafs font, once. It is shipped exactly as published (its licence
 * forbids changes, so no subsetting) and is only fetched when the Quran is first shown.
 */
export function loadQuranFont(): Promise<void> {
  if (loading) return loading;
  if (typeof FontFace === "undefined" || typeof document === "undefined" || !document.fonts) {
    return Promise.resolve();
  }
  const face = new FontFace(QURAN_FONT_FAMILY, `url("${hafsUrl}") format("truetype")`, { display: "swap" });
  loading = face.load().then(
    (loaded) => {
      document.fonts.add(loaded);
    },
    () => {
      loading = null; // the fallback serif stays; the next opening tries again
    },
  );
  return loading;
}
