// Quran text search: median time of one searchAyahText call over the shipped index for a
// common two-letter query, a rare word, and three words that never stand together (so the
// word pass runs after an empty phrase pass). The first call, which also joins the index
// for scanning, is reported apart.
//
//   cd ui && npx vite-node ../bench/quran-search.bench.ts
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { SEARCH_DISPLAY_LIMIT, searchAyahText } from "../ui/quran";

const lines = readFileSync(join(__dirname, "../data/quran/search-index.txt"), "utf8").split("\n");
const QUERIES: Array<[string, string]> = [
  ["common two letters", "من"],
  ["rare word", "زنجبيلا"],
  ["three words, no phrase", "رحيم الله غفور"],
];
const RUNS = 200;

const first = performance.now();
searchAyahText(lines, "قال", SEARCH_DISPLAY_LIMIT);
console.log(`first search (joins the index): ${(performance.now() - first).toFixed(2)} ms`);

for (const [label, query] of QUERIES) {
  const times: number[] = [];
  let result = searchAyahText(lines, query, SEARCH_DISPLAY_LIMIT);
  for (let i = 0; i < RUNS; i++) {
    const t = performance.now();
    result = searchAyahText(lines, query, SEARCH_DISPLAY_LIMIT);
    times.push(performance.now() - t);
  }
  times.sort((a, b) => a - b);
  const median = times[RUNS >> 1];
  console.log(
    `${label} "${query}": median ${median.toFixed(3)} ms, p90 ${times[Math.floor(RUNS * 0.9)].toFixed(3)} ms ` +
      `(${result.total} ayahs, ${result.indexes.length} collected; target ≤ 2 ms)`,
  );
}
