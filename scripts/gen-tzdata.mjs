#!/usr/bin/env node
// Writes ui/timetable/tzdata.json: the rules of the catalogue's time zones, taken from the
// tz database bundled with @js-joda/timezone. The page loads only these instead of the
// whole database (about 0.7 MB of script it would otherwise parse at every start).
//   node scripts/gen-tzdata.mjs           write the file
//   node scripts/gen-tzdata.mjs --check   fail when the committed file is out of date
import { createRequire } from "node:module";
import { readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const require = createRequire(join(root, "ui", "package.json"));
const { ZoneRulesProvider } = require("@js-joda/core");
require("@js-joda/timezone");

const full = ZoneRulesProvider.getTzdbData();
const cities = JSON.parse(readFileSync(join(root, "data/cities/cities.json"), "utf8"));
const list = Array.isArray(cities) ? cities : cities.cities;
const wanted = [...new Set(list.map((c) => c.timeZone))].sort();

const zoneByName = new Map(full.zones.map((z) => [z.split("|")[0], z]));
const linkByAlias = new Map(full.links.map((l) => [l.split("|")[1], l]));
const zones = new Set();
const links = new Set();
for (const name of wanted) {
  if (zoneByName.has(name)) {
    zones.add(zoneByName.get(name));
  } else if (linkByAlias.has(name)) {
    const link = linkByAlias.get(name);
    links.add(link);
    const target = link.split("|")[0];
    if (!zoneByName.has(target)) throw new Error(`zone ${target} (for ${name}) is missing`);
    zones.add(zoneByName.get(target));
  } else {
    throw new Error(`time zone ${name} is not in the bundled database`);
  }
}

const text = JSON.stringify({ version: full.version, zones: [...zones].sort(), links: [...links].sort() }, null, 1) + "\n";
const out = join(root, "ui/timetable/tzdata.json");
if (process.argv.includes("--check")) {
  if (readFileSync(out, "utf8") !== text) {
    console.error("ui/timetable/tzdata.json is out of date: run node scripts/gen-tzdata.mjs");
    process.exit(1);
  }
  console.log(`tzdata ${full.version}: ${zones.size} zones, ${links.size} links, up to date`);
} else {
  writeFileSync(out, text);
  console.log(`tzdata ${full.version}: ${zones.size} zones, ${links.size} links written`);
}
