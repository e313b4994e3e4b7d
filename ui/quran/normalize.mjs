// Plain JavaScript so that the data generator in scripts/ and the page share one normaliser:
// the search index is stored in exactly the form that queries are brought to.

// Also the extended-Arabic marks and the joiners of the standard-spelling text.
const MARKS = /[\u0610-\u061A\u064B-\u065F\u0670\u06D6-\u06ED\u0640]|[\u08D3-\u08FF]|\u200C|\u200D/g;
const ALEFS = /[\u0622\u0623\u0625\u0671]/g;
const ARABIC_INDIC = /[\u0660-\u0669]/g;
const OTHER = /[^\p{L}\p{N}\s:]/gu;
const SPACES = /\s+/g;

/**
 * Folds Arabic text for matching: drops diacritics and Quranic marks, folds hamza carriers,
 * teh marbuta and alef maksura, turns Arabic-Indic digits into ASCII, every other sign into a
 * space, and leaves single spaces only.
 * @param {string} text
 * @returns {string}
 */
export function normalizeSearchText(text) {
  return (
    text
      .replace(MARKS, "")
      .replace(ALEFS, "\u0627")
      // Persian yeh and keheh: the standard-spelling text and Persian keyboards write these.
      .replace(/[\u0649\u06CC]/g, "\u064A")
      .replace(/\u06A9/g, "\u0643")
      .replace(/\u0629/g, "\u0647")
      .replace(/\u0624/g, "\u0648")
      .replace(/\u0626/g, "\u064A")
      .replace(ARABIC_INDIC, (d) => String(d.charCodeAt(0) - 0x0660))
      .replace(OTHER, " ")
      .replace(SPACES, " ")
      .trim()
  );
}

// Uthmani spellings that the plain index writes otherwise: a superscript alef stands for a full
// alef (except on an alef maksura, where it is only the vowel), and a hamza written on the line
// before an alef is the madda alef of the plain text (ءَامَنُواْ → امنوا).
const UTHMANI_ALEF = /(?<!\u0649)\u0670/g;
const HAMZA_ALEF = /\u0621((?:[\u064B-\u065F\u0670\u06D6-\u06ED])*)\u0627/g;

/**
 * The plain spelling of Uthmani text, normalised: text pasted from the reader, brought nearer to
 * the plain index than `normalizeSearchText` alone brings it.
 * @param {string} text
 * @returns {string}
 */
export function normalizeUthmaniText(text) {
  return normalizeSearchText(text.replace(UTHMANI_ALEF, "\u0627").replace(HAMZA_ALEF, "\u0627$1"));
}
