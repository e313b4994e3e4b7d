#!/usr/bin/env node
// Writes the rules of the time zones the page uses, taken from the tz database bundled with
// @js-joda/timezone, so the page never loads the whole database (about 0.7 MB of script it
// would otherwise parse at every start):
//   ui/timetable/tzdata.json        the catalogue's zones, loaded at start-up
//   ui/timetable/tzdata-extra.json  the gazetteer's other zones, loaded only when needed
//   node scripts/gen-tzdata.mjs           write the files
//   node scripts/gen-tzdata.mjs --check   fail when a committed file is out of date
import { createRequire } from "node:module";
import { readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const require = createRequire(join(root, "ui", "package.json"));
const { ZoneRulesProvider } = require("@js-joda/core");
require("@js-joda/timezone");

const full = ZoneRulesProvider.getTzdbData();
const readJson = (path) => JSON.parse(readFileSync(join(root, path), "utf8"));
const catalogueZones = [...new Set(readJson("data/cities/cities.json").map((c) => c.timeZone))];
const gazetteerZones = readJson("data/gazetteer/meta.json").zones;

const zoneByName = new Map(full.zones.map((z) => [z.split("|")[0], z]));
const linkByAlias = new Map(full.links.map((l) => [l.split("|")[1], l]));

/** The packed zones and links that resolve `names`, leaving out those already in `have`. */
function subset(names, have = { zones: [], links: [] }) {
  const zones = new Set();
  const links = new Set();
  for (const name of names) {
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
  for (const z of have.zones) zones.delete(z);
  for (const l of have.links) links.delete(l);
  return { version: full.version, zones: [...zones].sort(), links: [...links].sort() };
}

const base = subset(catalogueZones);
const extra = subset(gazetteerZones, base);
const outputs = [
  ["ui/timetable/tzdata.json", base],
  ["ui/timetable/tzdata-extra.json", extra],
];

let stale = false;
for (const [path, data] of outputs) {
  const text = JSON.stringify(data, null, 1) + "\n";
  const summary = `${path}: tzdata ${full.version}, ${data.zones.length} zones, ${data.links.length} links`;
  if (process.argv.includes("--check")) {
    let current = "";
    try { current = readFileSync(join(root, path), "utf8"); } catch { /* missing counts as stale */ }
    if (current !== text) {
      console.error(`${path} is out of date: run node scripts/gen-tzdata.mjs`);
      stale = true;
    } else console.log(`${summary}, up to date`);
  } else {
    writeFileSync(join(root, path), text);
    console.log(`${summary} written`);
  }
}
process.exit(stale ? 1 : 0);
