// The page's half of the bridge contract: every operation the page calls is one the host
// registers, and every operation the host registers has its wrapper here in ui/bridge.
// operations.txt is the host's list; the host's own test checks it against its registry.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

const bridgeDir = dirname(fileURLToPath(import.meta.url));
const uiDir = join(bridgeDir, "..");

const hostList = readFileSync(join(bridgeDir, "operations.txt"), "utf8")
  .split("\n")
  .filter((line) => line.trim() !== "")
  .map((line) => line.split(" ").slice(0, 2).join(" "));

// `invokeCommand<…>("name"` and `shellService<…>("name"` calls, as "invoke name" / "plugin name".
function calledIn(source: string): string[] {
  const found: string[] = [];
  const call = /\b(invokeCommand|shellService)\s*(?:<(?:[^<>]|<[^<>]*>)*>)?\s*\(\s*"([^"]+)"/g;
  for (const match of source.matchAll(call)) {
    found.push(`${match[1] === "invokeCommand" ? "invoke" : "plugin"} ${match[2]}`);
  }
  return found;
}

function pageSources(dir: string): string[] {
  const files: string[] = [];
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (name === "node_modules" || name === "dist" || name === "browser-tests") continue;
    if (statSync(path).isDirectory()) files.push(...pageSources(path));
    else if (/\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name)) files.push(path);
  }
  return files;
}

describe("bridge contract", () => {
  it("finds the calls it looks for", () => {
    expect(calledIn(`invokeCommand<(string | null)[]>("recitation_paths", {})`)).toEqual(["invoke recitation_paths"]);
    expect(calledIn(`shellService<Map<string, number>>( "dialog:open")`)).toEqual(["plugin dialog:open"]);
    expect(calledIn(`invokeCommand(name)`)).toEqual([]);
  });

  it("calls only operations the host registers", () => {
    const unknown: string[] = [];
    for (const file of pageSources(uiDir)) {
      for (const op of calledIn(readFileSync(file, "utf8"))) {
        if (!hostList.includes(op)) unknown.push(`${relative(uiDir, file)}: ${op}`);
      }
    }
    expect(unknown).toEqual([]);
  });

  it("has a wrapper in ui/bridge for every operation the host registers", () => {
    const wrapped = new Set(pageSources(bridgeDir).flatMap((file) => calledIn(readFileSync(file, "utf8"))));
    expect(hostList.filter((op) => !wrapped.has(op))).toEqual([]);
  });
});
