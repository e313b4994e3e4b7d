// City search over the world gazetteer: the size of its chunk (as built, and gzip-compressed),
// the time to load and index it with the first search, and the time of each keystroke's
// search afterwards (catalogue first, then the gazetteer, as the picker runs it).
//
//   cd ui && npx vite build && npx vite-node ../bench/gazetteer.bench.ts
import { existsSync, readdirSync, readFileSync } from "node:fs";
import os from "node:os";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { gzipSync } from "node:zlib";
import { loadGazetteer, searchPlaces } from "../ui/places/gazetteer";
import { suggestName } from "../ui/places/suggest";

const dist = join(import.meta.dirname, "..", "ui", "dist", "assets");
if (existsSync(dist)) {
  for (const name of readdirSync(dist).filter((n) => /^(gazetteerData|tzdata-extra|index)-.*\.js$/.test(n))) {
    const bytes = readFileSync(join(dist, name));
    console.log(`${name}: ${(bytes.length / 1024).toFixed(1)} KiB, gzip -9 ${(gzipSync(bytes, { level: 9 }).length / 1024).toFixed(1)} KiB`);
  }
} else {
  console.log("ui/dist not built: chunk sizes left out");
}

const loadStart = performance.now();
const gazetteer = await loadGazetteer();
const loaded = performance.now();
searchPlaces("L", gazetteer);
const firstSearch = performance.now();
console.log(`load and index: ${(loaded - loadStart).toFixed(1)} ms (${gazetteer.places.length} places); first search after it: ${(firstSearch - loaded).toFixed(2)} ms`);

// What people type, one keystroke at a time.
const words = ["Leeds", "ليدز", "malmo", "Malmö", "houston", "Kuala Terengganu", "سبرينغفيلد", "london", "qqqzzz"];
const times: number[] = [];
for (let round = 0; round < 5; round++) {
  for (const word of words) {
    for (let n = 1; n <= word.length; n++) {
      const t = performance.now();
      searchPlaces(word.slice(0, n), gazetteer);
      times.push(performance.now() - t);
    }
  }
}
times.sort((a, b) => a - b);
const at = (q: number) => times[Math.min(times.length - 1, Math.floor(q * times.length))].toFixed(2);
console.log(`keystroke search over ${times.length} keystrokes: median ${at(0.5)} ms, p95 ${at(0.95)} ms, max ${at(1)} ms`);
// A query that matches nothing asks for the nearest name: the first builds the name index.
const misspelt = ["Manchestr", "مانشيستر", "Gothenbrug", "Edinbrugh", "qqqzzz", "Lxxds", "Springfeild"];
const indexStart = performance.now();
suggestName("Leedz", gazetteer);
const indexed = performance.now();
const suggestTimes: number[] = [];
for (let round = 0; round < 5; round++) {
  for (const word of misspelt) {
    const t = performance.now();
    suggestName(word, gazetteer);
    suggestTimes.push(performance.now() - t);
  }
}
suggestTimes.sort((a, b) => a - b);
const suggestAt = (q: number) => suggestTimes[Math.min(suggestTimes.length - 1, Math.floor(q * suggestTimes.length))].toFixed(2);
console.log(
  `suggestion: first (with its index) ${(indexed - indexStart).toFixed(1)} ms; then over ${suggestTimes.length} queries median ${suggestAt(0.5)} ms, max ${suggestAt(1)} ms`,
);
console.log(`node ${process.version}, ${os.cpus()[0]?.model ?? "cpu"}, load average ${os.loadavg()[0].toFixed(1)}`);
