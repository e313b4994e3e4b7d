import hafsUrl from "@ghoran/text/fonts/uthmanic-hafs/uthmanic-hafs-v22.ttf?url";
import type { Font } from "harfbuzzjs";
import { QURAN_FONT_FAMILY, loadQuranFont } from "./font";

/*
 * WebKitGTK's Skia text painting keeps each glyph's horizontal place but drops the vertical
 * offset the shaper gives it. The Uthmanic Hafs font draws its harakat at the baseline and lifts
 * them into place with exactly such offsets, so that engine paints fatha, damma, sukun and shadda
 * inside the letters. Where that happens, the Quran text is drawn here instead: the same font,
 * shaped by HarfBuzz, each word's glyphs painted on a canvas over the word the engine laid out. The
 * text itself stays in the page, transparent, so layout, selection and scrolling do not change.
 */

const WORD = /[^\s\u00a0]+/g;

interface Shaper {
  hb: typeof import("harfbuzzjs");
  font: Font;
  upem: number;
  ascent: number;
}

let probe: Promise<Shaper | null> | null = null;

/**
 * The top row with ink when `text` is painted on a canvas in the Quran font, or the canvas
 * height when nothing was painted. Canvas text goes through the same glyph painting as the page.
 */
function inkTop(text: string, size: number): number {
  const side = size * 3;
  const canvas = document.createElement("canvas");
  canvas.width = canvas.height = side;
  const ctx = canvas.getContext("2d", { willReadFrequently: true });
  if (!ctx) return side;
  ctx.font = `${size}px ${QURAN_FONT_FAMILY}`;
  ctx.fillStyle = "#000";
  ctx.fillText(text, size, size * 2);
  const alpha = ctx.getImageData(0, 0, side, side).data;
  for (let i = 3; i < alpha.length; i += 4) if (alpha[i] > 64) return Math.floor(i / 4 / side);
  return side;
}

/**
 * True when a fatha on a letter in the middle of a run is painted no higher than the bare
 * letters: the engine drops the lift (a correct engine raises the ink by about a quarter of the size).
 */
export function dropsMarkOffsets(size = 40): boolean {
  return inkTop("بب", size) - inkTop("بَب", size) < size / 8;
}

/**
 * The shaper, once, when this engine needs it (null when the engine draws the marks itself).
 * Waits for the Quran font, because the probe paints with it.
 */
export function quranShaper(): Promise<Shaper | null> {
  if (probe) return probe;
  probe = loadQuranFont()
    .then(
      () =>
        typeof document !== "undefined" && !!document.fonts?.check(`40px ${QURAN_FONT_FAMILY}`) && dropsMarkOffsets(),
    )
    .then(async (needed) => {
      if (!needed) return null;
      const [hb, bytes] = await Promise.all([import("harfbuzzjs"), fetch(hafsUrl).then((r) => r.arrayBuffer())]);
      const face = new hb.Face(new hb.Blob(bytes));
      const font = new hb.Font(face);
      return { hb, font, upem: face.upem, ascent: font.hExtents().ascender };
    })
    .catch((error: unknown) => {
      console.warn("Quran text shaper unavailable; the engine's own drawing stays", error);
      return null;
    });
  return probe;
}

/** One word as the shaper sets it, in font units from the left end of its advance. */
interface WordShape {
  /** The glyphs in drawing order: id, then x from the word's left end and y up from the baseline. */
  glyphs: number[];
  width: number;
}

// Words recur all through the text, and a word's shape does not depend on the size it is drawn at.
const wordShapes = new Map<string, WordShape>();
const outlines = new Map<number, Path2D | null>();

/** Glyph `id`'s outline in font units, y up; null for a glyph with no ink. */
function outline(shaper: Shaper, id: number): Path2D | null {
  let path = outlines.get(id);
  if (path === undefined) {
    const d = shaper.font.glyphToPath(id);
    path = d ? new Path2D(d) : null;
    outlines.set(id, path);
  }
  return path;
}

function shapeWord(shaper: Shaper, word: string): WordShape {
  const known = wordShapes.get(word);
  if (known) return known;
  const { hb, font } = shaper;
  const buffer = new hb.Buffer();
  buffer.addText(word);
  buffer.guessSegmentProperties();
  hb.shape(font, buffer);
  const places = buffer.getGlyphPositions();
  // Glyphs come in visual order, left to right.
  const shape: WordShape = { glyphs: [], width: 0 };
  buffer.getGlyphInfos().forEach((glyph, i) => {
    const p = places[i];
    shape.glyphs.push(glyph.codepoint, shape.width + p.xOffset, p.yOffset);
    shape.width += p.xAdvance;
  });
  wordShapes.set(word, shape);
  return shape;
}

/** What an element's drawing depends on; a drawing made for another value is stale. */
function drawingKey(el: HTMLElement, fontSize: string): string {
  return `${el.textContent}|${el.clientWidth}|${fontSize}`;
}

/** Removes the drawn glyphs of `el`, showing the engine's own text again. */
export function clearGlyphs(el: HTMLElement): void {
  el.querySelector(":scope > canvas.quran-glyphs")?.remove();
  el.classList.remove("glyphs-drawn");
  delete el.dataset.glyphs;
}

/** A drawing measured from the page, ready to be painted: where each word's glyphs go. */
interface Drawing {
  el: HTMLElement;
  key: string;
  /** CSS pixels per font unit. */
  scale: number;
  width: number;
  height: number;
  /** How far into a device pixel the element's top left corner falls, in CSS pixels. */
  fracX: number;
  fracY: number;
  color: string;
  /** Per word: its shape, then its left end and its baseline in the element. */
  words: [WordShape, number, number][];
}

/**
 * Measures the words of `el` (one text element) as the engine laid them out and sets the
 * shaper's glyphs on them; null when the drawing in place is still right. Only reads the page,
 * so that many elements are measured against one layout.
 */
function measureGlyphs(shaper: Shaper, el: HTMLElement): Drawing | null {
  const style = getComputedStyle(el);
  const key = drawingKey(el, style.fontSize);
  if (el.dataset.glyphs === key) return null;
  const scale = parseFloat(style.fontSize) / shaper.upem;
  const box = el.getBoundingClientRect();
  const ratio = window.devicePixelRatio || 1;
  const words: Drawing["words"] = [];
  const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
  const range = document.createRange();
  for (let node = walker.nextNode() as Text | null; node; node = walker.nextNode() as Text | null) {
    for (const word of node.data.matchAll(WORD)) {
      range.setStart(node, word.index);
      range.setEnd(node, word.index + word[0].length);
      const rect = range.getClientRects()[0];
      if (!rect) continue;
      const shape = shapeWord(shaper, word[0]);
      // The word ends at the right of its box.
      words.push([shape, rect.right - box.left - shape.width * scale, rect.top - box.top + shaper.ascent * scale]);
    }
  }
  range.detach();
  const frac = (v: number) => (v * ratio - Math.floor(v * ratio)) / ratio;
  return {
    el,
    key,
    scale,
    width: box.width,
    height: box.height,
    fracX: frac(box.left),
    fracY: frac(box.top),
    color: style.getPropertyValue("--text").trim() || style.color,
    words,
  };
}

/** Paints a measured drawing over its element and hides the engine's own text there. */
function putGlyphs(shaper: Shaper, d: Drawing): void {
  clearGlyphs(d.el);
  const ratio = window.devicePixelRatio || 1;
  // Room above and below the box for marks that reach past the lines, none at the sides (that
  // would widen what the page scrolls), and the canvas set on whole device pixels so that the
  // glyphs are not blurred by a fractional offset.
  const pad = Math.ceil((d.scale * shaper.upem) / 2);
  const left = -d.fracX;
  const top = -pad - d.fracY;
  const canvas = document.createElement("canvas");
  canvas.className = "quran-glyphs";
  canvas.setAttribute("aria-hidden", "true");
  canvas.width = Math.ceil((d.width + d.fracX) * ratio);
  canvas.height = Math.ceil((d.height + d.fracY + 2 * pad) * ratio);
  canvas.style.cssText = `left:${left}px;top:${top}px;width:${canvas.width / ratio}px;height:${canvas.height / ratio}px`;
  const ctx = canvas.getContext("2d");
  if (!ctx) return;
  ctx.fillStyle = d.color;
  const unit = d.scale * ratio;
  for (const [shape, x, baseline] of d.words) {
    const g = shape.glyphs;
    for (let i = 0; i < g.length; i += 3) {
      const path = outline(shaper, g[i]);
      if (!path) continue;
      ctx.setTransform(
        unit,
        0,
        0,
        -unit,
        (x - left) * ratio + g[i + 1] * unit,
        (baseline - top) * ratio - g[i + 2] * unit,
      );
      ctx.fill(path);
    }
  }
  d.el.append(canvas);
  d.el.classList.add("glyphs-drawn");
  d.el.dataset.glyphs = d.key;
}

/**
 * Draws the words of each of `elements` with the shaper, over the engine's own layout, and
 * gives the engine back the text of each of `leaving`.
 */
export function drawGlyphs(shaper: Shaper, elements: Iterable<HTMLElement>, leaving: HTMLElement[] = []): void {
  // Every measure first, then every change: one layout serves them all.
  const drawings: Drawing[] = [];
  for (const el of elements) {
    const drawing = measureGlyphs(shaper, el);
    if (drawing) drawings.push(drawing);
  }
  leaving.forEach(clearGlyphs);
  drawings.forEach((d) => putGlyphs(shaper, d));
}

/**
 * Keeps every Quran text element under `root` drawn by the shaper while it is near the view of
 * `scroller` (the element that scrolls them; `root` itself by default), when this engine needs
 * that. Returns the function that stops watching.
 */
export function watchQuranGlyphs(
  root: HTMLElement,
  selector = ".quran-text",
  scroller: HTMLElement = root,
): () => void {
  let stopped = false;
  let stop = () => {
    stopped = true;
  };
  void quranShaper().then((shaper) => {
    if (!shaper || stopped || typeof IntersectionObserver === "undefined") return;
    const near = new Set<HTMLElement>();
    const drawNear = () => drawGlyphs(shaper, near);
    const watch = new IntersectionObserver(
      (entries) => {
        const coming: HTMLElement[] = [];
        const leaving: HTMLElement[] = [];
        for (const e of entries) {
          const el = e.target as HTMLElement;
          if (e.isIntersecting) {
            near.add(el);
            coming.push(el);
          } else if (near.delete(el)) {
            // Far from the view the engine's own text is enough; the drawn glyphs cost memory.
            leaving.push(el);
          }
        }
        drawGlyphs(shaper, coming, leaving);
      },
      { root: scroller, rootMargin: "100% 0px" },
    );
    // A new width or font size moves every word: draw the near ones again.
    const resize = new ResizeObserver(drawNear);
    root.querySelectorAll<HTMLElement>(selector).forEach((el) => watch.observe(el));
    resize.observe(scroller);
    stop = () => {
      watch.disconnect();
      resize.disconnect();
      root.querySelectorAll<HTMLElement>(selector).forEach(clearGlyphs);
    };
  });
  return () => stop();
}

/** The page body that scrolls `el`, where the Quran's short excerpts are watched from. */
export function scrollerOf(el: HTMLElement): HTMLElement {
  return el.closest<HTMLElement>(".page-body") ?? el;
}
