// The public per-ayah recitation server. The host downloads from the same address and the
// page's content policy admits it for media, so it is set in one place on each side.
export const RECITATION_SERVER_URL = "https://everyayah.com";

/** How the sheet names the source of the recordings. */
export const RECITATION_SOURCE_NAME = "EveryAyah.com";
