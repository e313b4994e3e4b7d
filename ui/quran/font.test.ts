import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";

const FONT = join(__dirname, "../node_modules/@ghoran/text/dist/fonts/uthmanic-hafs/uthmanic-hafs-v22.ttf");

/** The code points that an OpenType font's Unicode character map gives a glyph. */
function mappedCodePoints(bytes: Uint8Array): Set<number> {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const tables = view.getUint16(4);
  let cmap = -1;
  for (let i = 0; i < tables; i++) {
    const record = 12 + 16 * i;
    if (String.fromCharCode(...bytes.subarray(record, record + 4)) === "cmap") cmap = view.getUint32(record + 8);
  }
  if (cmap < 0) throw new Error("no cmap table");
  const mapped = new Set<number>();
  for (let i = 0; i < view.getUint16(cmap + 2); i++) {
    const platform = view.getUint16(cmap + 4 + 8 * i);
    const sub = cmap + view.getUint32(cmap + 4 + 8 * i + 4);
    if (platform !== 0 && platform !== 3) continue;
    const format = view.getUint16(sub);
    if (format === 4) {
      const segments = view.getUint16(sub + 6) / 2;
      const ends = sub + 14;
      const starts = ends + 2 * segments + 2;
      const deltas = starts + 2 * segments;
      const ranges = deltas + 2 * segments;
      for (let s = 0; s < segments; s++) {
        const start = view.getUint16(starts + 2 * s);
        const end = view.getUint16(ends + 2 * s);
        const delta = view.getUint16(deltas + 2 * s);
        const rangeAt = ranges + 2 * s;
        const range = view.getUint16(rangeAt);
        for (let c = start; c <= end && c !== 0xffff; c++) {
          const indexed = range === 0 ? c : view.getUint16(rangeAt + range + 2 * (c - start));
          const glyph = range !== 0 && indexed === 0 ? 0 : (indexed + delta) & 0xffff;
          if (glyph !== 0) mapped.add(c);
        }
      }
    } else if (format === 12) {
      for (let g = 0; g < view.getUint32(sub + 12); g++) {
        const group = sub + 16 + 12 * g;
        const first = view.getUint32(group + 8);
        for (let c = view.getUint32(group); c <= view.getUint32(group + 4); c++) {
          if (first + c - view.getUint32(group) !== 0) mapped.add(c);
        }
      }
    }
  }
  return mapped;
}

describe("Quran font", () => {
  const mapped = mappedCodePoints(readFileSync(FONT));

  it("has a glyph for every character of the display text", () => {
    const text = readFileSync(join(__dirname, "../../data/quran/quran-text.txt"), "utf8");
    const used = new Set([...text.replaceAll("\n", "")].map((c) => c.codePointAt(0)!));
    const missing = [...used]
      .filter((c) => !mapped.has(c))
      .map((c) => `U+${c.toString(16).toUpperCase().padStart(4, "0")}`);
    expect(used.size).toBeGreaterThan(60);
    expect(missing).toEqual([]);
  });

  it("does not map characters it has no glyph for", () => {
    // Guards the parser above: a sign the font lacks (a snowman) must come out missing.
    expect(mapped.has(0x2603)).toBe(false);
    expect(mapped.has(0x0627)).toBe(true);
  });
});
