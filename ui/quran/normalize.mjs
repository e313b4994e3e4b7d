// Plain JavaScript so that the data generator in scripts/ and the page share one normaliser:
// the search index is stored in exactly the form that queries are brought to.

const MARKS = /[\u0610-\u061A\u064B-\u065F\u0670\u06D6-\u06ED\u0640]/g;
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
  return text
    .replace(MARKS, "")
    .replace(ALEFS, "\u0627")
    .replace(/\u0649/g, "\u064A")
    .replace(/\u0629/g, "\u0647")
    .replace(/\u0624/g, "\u0648")
    .replace(/\u0626/g, "\u064A")
    .replace(ARABIC_INDIC, (d) => String(d.charCodeAt(0) - 0x0660))
    .replace(OTHER, " ")
    .replace(SPACES, " ")
    .trim();
}
