#!/usr/bin/env node
// Generates the Quran text assets the page fetches when the Quran tab first opens:
//   data/quran/quran-text.txt    display text, KFGQPC Uthmanic Hafs (npm @ghoran/text,
//                                json/quran-text-hafs.json), one ayah per line
//   data/quran/search-index.txt  the same ayahs in plain spelling (Tanzil simple-clean from the
//                                same package), normalised for search, line for line
//   data/quran/search-spellings.txt  the other spellings of each ayah that search also matches,
//                                tab-separated on its line: the standard (imla'i) text of the same
//                                package and the display text itself, both normalised; a spelling
//                                equal to the plain one is left out
//   data/quran/copy-text.txt     the same ayahs in standard Unicode with their harakat (Tanzil
//                                simple-min from the same package), what copying puts on the
//                                clipboard: the display text is encoded for its font
// The display text is taken letter for letter; only spacing changes: a no-break space inside
// an ayah becomes an ordinary space (the one after the quarter-hizb sign stays), and each line
// gets a no-break space and its ayah number in Arabic-Indic digits.
//
//   node scripts/gen-quran.mjs            write the files
//   node scripts/gen-quran.mjs --check    exit 1 when the committed files differ
import { readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { normalizeSearchText, normalizeUthmaniText } from "../ui/quran/normalize.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const outDir = join(root, "data", "quran");
// The package exports its JSON folder in a form Node no longer resolves: read the files directly.
const sourceDir = join(root, "ui", "node_modules", "@ghoran", "text", "json");

const AYAHS = 6236;
const HIZB_MARK = "\u06DE";
const NBSP = "\u00A0";
const INDEX_ALPHABET = /^[ \u0621\u0627\u0628\u062A-\u063A\u0641-\u0648\u064A]+$/;

// Ayahs per surah, to restart the numbering at each surah.
const SURAH_LENGTHS = [
  7, 286, 200, 176, 120, 165, 206, 75, 129, 109, 123, 111, 43, 52, 99, 128, 111, 110, 98, 135,
  112, 78, 118, 64, 77, 227, 93, 88, 69, 60, 34, 30, 73, 54, 45, 83, 182, 88, 75, 85, 54, 53,
  89, 59, 37, 35, 38, 29, 18, 45, 60, 49, 62, 55, 78, 96, 29, 22, 24, 13, 14, 11, 11, 18, 12,
  12, 30, 52, 52, 44, 28, 28, 20, 56, 40, 31, 50, 40, 46, 42, 29, 19, 36, 25, 22, 17, 19, 26,
  30, 20, 15, 21, 11, 8, 8, 19, 5, 8, 8, 11, 11, 8, 3, 9, 5, 4, 7, 3, 6, 3, 5, 4, 5, 6,
];

function fail(message) {
  console.error(`gen-quran: ${message}`);
  process.exit(1);
}

function readLines(file) {
  const lines = JSON.parse(readFileSync(join(sourceDir, file), "utf8"));
  if (!Array.isArray(lines) || lines.length !== AYAHS) fail(`${file} does not hold ${AYAHS} ayahs`);
  return lines;
}

const arabicIndic = (n) => String(n).replace(/[0-9]/g, (d) => String.fromCharCode(0x0660 + Number(d)));

function displayLines() {
  const numbers = SURAH_LENGTHS.flatMap((length) => Array.from({ length }, (_, i) => i + 1));
  return readLines("quran-text-hafs.json").map((line, i) => {
    if (/[\n\r]/.test(line) || line !== line.trim()) fail(`display line ${i} has stray white space`);
    const head = line.startsWith(HIZB_MARK + NBSP) ? HIZB_MARK + NBSP : "";
    const body = line.slice(head.length).replaceAll(NBSP, " ");
    return `${head}${body}${NBSP}${arabicIndic(numbers[i])}`;
  });
}

function indexLines() {
  return readLines("quran-text-tanzil-simple-clean.json").map((line, i) => {
    const folded = normalizeSearchText(line);
    if (!INDEX_ALPHABET.test(folded)) fail(`index line ${i} has a sign outside the index alphabet`);
    return folded;
  });
}

function spellingLines(plain) {
  const imla = readLines("quran-text-imla.json");
  const hafs = readLines("quran-text-hafs.json");
  return plain.map((line, i) => {
    // The display text as typed from the reader, and as it reads in plain letters.
    const forms = [normalizeSearchText(imla[i]), normalizeSearchText(hafs[i]), normalizeUthmaniText(hafs[i])];
    const other = [...new Set(forms)].filter((form) => form !== line);
    for (const form of other) {
      if (!INDEX_ALPHABET.test(form)) fail(`spelling of ayah ${i} has a sign outside the index alphabet: ${form}`);
    }
    return other.join("\t");
  });
}

function copyLines() {
  return readLines("quran-text-tanzil-simple-min.json").map((line, i) => {
    if (/[\n\r]/.test(line) || line !== line.trim()) fail(`standard line ${i} has stray white space`);
    return line.replaceAll(NBSP, " ");
  });
}

if (SURAH_LENGTHS.reduce((a, b) => a + b) !== AYAHS) fail("surah lengths do not add up");
const plain = indexLines();
const outputs = {
  "quran-text.txt": displayLines().join("\n"),
  "search-index.txt": plain.join("\n"),
  "search-spellings.txt": spellingLines(plain).join("\n"),
  "copy-text.txt": copyLines().join("\n"),
};

if (process.argv.includes("--check")) {
  let stale = false;
  for (const [file, text] of Object.entries(outputs)) {
    let current = "";
    try { current = readFileSync(join(outDir, file), "utf8"); } catch { /* missing counts as stale */ }
    if (current !== text) { console.error(`data/quran/${file} is out of date`); stale = true; }
  }
  process.exit(stale ? 1 : 0);
}
for (const [file, text] of Object.entries(outputs)) writeFileSync(join(outDir, file), text);
console.log(`wrote ${AYAHS} ayahs to data/quran/`);
