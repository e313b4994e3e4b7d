// Quran text search, as the search box runs it: every query is typed key by key and each prefix
// searched over the shipped index and its other spellings, as one keystroke would. Reports the
// first search (which joins the lines; the page does this while idle), each query's slowest
// keystroke and the worst keystroke over all, then the median of repeated searches per query.
//
//   cd ui && npx vite-node ../bench/quran-search.bench.ts
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { SEARCH_DISPLAY_LIMIT, searchAyahText } from "../ui/quran/search";

const asset = (file: string) =>
  readFileSync(join(__dirname, "../data/quran", file), "utf8").split("\n");
const lines = asset("search-index.txt");
const spellings = asset("search-spellings.txt");
const QUERIES: Array<[string, string]> = [
  ["common two letters", "من"],
  ["rare word", "زنجبيلا"],
  ["three words, no phrase", "رحيم الله غفور"],
  ["words typed together", "الحمدلله رب العالمين"],
  ["common spelling", "السموات والارض"],
  ["pasted from the reader", "ذَٰلِكَ ٱلۡكِتَٰبُ لَا رَيۡبَۛ فِيهِۛ"],
];
const RUNS = 100;
const search = (q: string) =>
  searchAyahText(lines, q, SEARCH_DISPLAY_LIMIT, spellings);

let t = performance.now();
search("قال");
console.log(
  `first search (joins the lines): ${(performance.now() - t).toFixed(2)} ms`,
);
t = performance.now();
search("الحمدلله");
console.log(
  `first search with words together (joins the spaceless lines): ${(performance.now() - t).toFixed(2)} ms`,
);

let worst = 0;
for (const [label, query] of QUERIES) {
  let slowest = 0;
  // pasted text arrives in one keystroke; typed text one letter at a time
  const prefixes = label.startsWith("pasted")
    ? [query]
    : [...query].map((_, n) => query.slice(0, n + 1));
  for (const prefix of prefixes) {
    const start = performance.now();
    search(prefix);
    slowest = Math.max(slowest, performance.now() - start);
  }
  worst = Math.max(worst, slowest);
  const times: number[] = [];
  let result = search(query);
  for (let i = 0; i < RUNS; i++) {
    const start = performance.now();
    result = search(query);
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  console.log(
    `${label} "${query}": slowest keystroke ${slowest.toFixed(2)} ms, median of the whole query ` +
      `${times[RUNS >> 1].toFixed(3)} ms (${result.total} ayahs, ${result.indexes.length} collected)`,
  );
}
console.log(
  `worst keystroke: ${worst.toFixed(2)} ms (the search alone; target ≤ 16 ms with drawing)`,
);
