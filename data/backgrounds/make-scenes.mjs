// Draws the six background scenes (sky, light and mosque silhouettes) as SVG.
// Run with `node data/backgrounds/make-scenes.mjs`; the output files are committed.
import { writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const W = 1000;
const H = 1600;
const here = dirname(fileURLToPath(import.meta.url));
const f = (n) => Math.round(n * 10) / 10;

// Small deterministic generator so the stars do not move between runs.
function rng(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 4294967296;
  };
}

function stars(seed, count, maxY, colour, maxOpacity) {
  const r = rng(seed);
  let out = "";
  for (let i = 0; i < count; i++) {
    const x = f(r() * W);
    const y = f(Math.pow(r(), 1.4) * maxY);
    const rad = f(0.8 + r() * 1.9);
    const o = f((0.25 + r() * 0.75) * maxOpacity * 100) / 100;
    out += `<circle cx="${x}" cy="${y}" r="${rad}" fill="${colour}" opacity="${o}"/>`;
  }
  return out;
}

function crescent(cx, cy, r, colour, glow) {
  return (
    `<circle cx="${cx}" cy="${cy}" r="${r * 3.2}" fill="url(#${glow})"/>` +
    `<path d="M${cx} ${cy - r}a${r} ${r} 0 1 0 0 ${2 * r}a${f(r * 1.2)} ${f(r * 1.2)} 0 0 1 0 ${-2 * r}z" ` +
    `transform="rotate(-28 ${cx} ${cy})" fill="${colour}"/>`
  );
}

// An onion dome sitting on a drum, with a finial and a small crescent.
function dome(cx, baseY, w, colour) {
  const h = w * 0.95;
  const drum = w * 0.22;
  const top = baseY - drum - h;
  const half = w / 2;
  const d =
    `M${f(cx - half * 0.92)} ${f(baseY)}v${f(-drum)}` +
    `C${f(cx - half * 1.12)} ${f(baseY - drum - h * 0.45)} ${f(cx - half * 0.5)} ${f(top + h * 0.22)} ${f(cx)} ${f(top)}` +
    `C${f(cx + half * 0.5)} ${f(top + h * 0.22)} ${f(cx + half * 1.12)} ${f(baseY - drum - h * 0.45)} ${f(cx + half * 0.92)} ${f(baseY - drum)}` +
    `V${f(baseY)}z`;
  const spire = `M${f(cx)} ${f(top)}v${f(-w * 0.16)}`;
  const mr = w * 0.05;
  const my = top - w * 0.16 - mr;
  return (
    `<path d="${d}" fill="${colour}"/>` +
    `<path d="${spire}" stroke="${colour}" stroke-width="${f(w * 0.025 + 1.5)}" stroke-linecap="round"/>` +
    `<circle cx="${f(cx)}" cy="${f(my)}" r="${f(mr)}" fill="${colour}"/>`
  );
}

// A slender minaret with two balconies and a pointed cap.
function minaret(cx, baseY, height, w, colour) {
  const top = baseY - height;
  const capH = w * 2.6;
  let s = `<rect x="${f(cx - w / 2)}" y="${f(top)}" width="${f(w)}" height="${f(height)}" fill="${colour}"/>`;
  for (const k of [0.42, 0.72]) {
    const y = baseY - height * k;
    s += `<rect x="${f(cx - w * 0.85)}" y="${f(y)}" width="${f(w * 1.7)}" height="${f(w * 0.35)}" rx="${f(w * 0.1)}" fill="${colour}"/>`;
  }
  s += `<path d="M${f(cx - w * 0.62)} ${f(top + 1)}L${f(cx)} ${f(top - capH)}L${f(cx + w * 0.62)} ${f(top + 1)}z" fill="${colour}"/>`;
  s += `<path d="M${f(cx)} ${f(top - capH)}v${f(-w * 0.6)}" stroke="${colour}" stroke-width="3" stroke-linecap="round"/>`;
  return s;
}

// Arched windows; lit in the evening scenes, dark in the day ones.
function windows(x0, y, count, gap, w, h, colour) {
  let s = "";
  for (let i = 0; i < count; i++) {
    const x = x0 + i * gap;
    s += `<path d="M${f(x)} ${f(y + h)}V${f(y + w / 2)}a${f(w / 2)} ${f(w / 2)} 0 0 1 ${f(w)} 0V${f(y + h)}z" fill="${colour}" opacity="0.7"/>`;
  }
  return s;
}

// One mosque: a prayer hall with a main dome, two side domes and two minarets.
function mosque({ cx, baseY, scale, colour, light }) {
  const hallW = 420 * scale;
  const hallH = 120 * scale;
  const hallTop = baseY - hallH;
  let s = `<rect x="${f(cx - hallW / 2)}" y="${f(hallTop)}" width="${f(hallW)}" height="${f(hallH + 2)}" fill="${colour}"/>`;
  s += dome(cx, hallTop + 2, 210 * scale, colour);
  s += dome(cx - 140 * scale, hallTop + 2, 86 * scale, colour);
  s += dome(cx + 140 * scale, hallTop + 2, 86 * scale, colour);
  s += minaret(cx - hallW / 2 - 34 * scale, baseY, 430 * scale, 26 * scale, colour);
  s += minaret(cx + hallW / 2 + 34 * scale, baseY, 430 * scale, 26 * scale, colour);
  if (light) {
    const ww = 22 * scale;
    const gap = 52 * scale;
    const n = 7;
    s += windows(cx - ((n - 1) * gap) / 2 - ww / 2, hallTop + 34 * scale, n, gap, ww, 54 * scale, light);
  }
  return s;
}

function palm(x, baseY, h, colour) {
  const top = baseY - h;
  let s = `<path d="M${x} ${baseY}C${x + 8} ${baseY - h * 0.5} ${x + 4} ${top + 20} ${x + 14} ${top}" stroke="${colour}" stroke-width="9" fill="none" stroke-linecap="round"/>`;
  const fronds = [
    [-95, 28],
    [-60, 48],
    [-20, 40],
    [25, 44],
    [65, 34],
    [95, 24],
  ];
  for (const [dx, dy] of fronds) {
    s += `<path d="M${x + 14} ${top}Q${x + 14 + dx * 0.5} ${top - dy} ${x + 14 + dx} ${top + dy * 0.35}" stroke="${colour}" stroke-width="7" fill="none" stroke-linecap="round"/>`;
  }
  return s;
}

// A soft cloud: a few overlapping white puffs on one flat base.
function cloud(x, y, k) {
  const puffs = [
    [0, 0, 46],
    [52, -22, 58],
    [112, -4, 44],
    [150, 10, 30],
  ];
  let s = `<g fill="#ffffff" opacity="0.42">`;
  for (const [dx, dy, r] of puffs) s += `<circle cx="${f(x + dx * k)}" cy="${f(y + dy * k)}" r="${f(r * k)}"/>`;
  s += `<rect x="${f(x - 30 * k)}" y="${f(y)}" width="${f(210 * k)}" height="${f(40 * k)}" rx="${f(20 * k)}"/></g>`;
  return s;
}

function hills(points, baseY, colour, opacity = 1) {
  let d = `M0 ${H}V${points[0]}`;
  const step = W / (points.length - 1);
  for (let i = 1; i < points.length; i++) {
    const x0 = (i - 1) * step;
    const x1 = i * step;
    d += `C${f(x0 + step / 2)} ${points[i - 1]} ${f(x1 - step / 2)} ${points[i]} ${f(x1)} ${points[i]}`;
  }
  d += `V${H}z`;
  void baseY;
  return `<path d="${d}" fill="${colour}" opacity="${opacity}"/>`;
}

function skyGradient(id, stops) {
  const n = stops.length - 1;
  return (
    `<linearGradient id="${id}" x1="0" y1="0" x2="0" y2="1">` +
    stops.map((c, i) => `<stop offset="${f((i / n) * 100) / 100}" stop-color="${c}"/>`).join("") +
    `</linearGradient>`
  );
}

function radial(id, colour, opacity) {
  return (
    `<radialGradient id="${id}"><stop offset="0" stop-color="${colour}" stop-opacity="${opacity}"/>` +
    `<stop offset="1" stop-color="${colour}" stop-opacity="0"/></radialGradient>`
  );
}

function svg(title, defs, body) {
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" width="${W}" height="${H}" viewBox="0 0 ${W} ${H}">` +
    `<title>${title}</title><defs>${defs}</defs>` +
    `<rect width="${W}" height="${H}" fill="url(#sky)"/>${body}</svg>\n`
  );
}

const scenes = {
  // Night: crescent over a central mosque with lit windows.
  "own-01": () =>
    svg(
      "مسجد تحت الهلال",
      skyGradient("sky", ["#03060f", "#0a1230", "#18224f", "#2c376f"]) + radial("moonGlow", "#fff6d8", 0.35),
      stars(11, 120, 1000, "#ffffff", 1) +
        crescent(720, 330, 58, "#fff3cf", "moonGlow") +
        hills([1300, 1270, 1290, 1250, 1280, 1300], 1300, "#141c3d") +
        mosque({ cx: 500, baseY: 1360, scale: 1, colour: "#070b1c", light: "#f4c46b" }) +
        `<rect y="1356" width="${W}" height="${H - 1356}" fill="#050816"/>`,
    ),
  // Dawn: first light on the horizon, the last stars fading above.
  "own-02": () =>
    svg(
      "الفجر فوق القباب",
      skyGradient("sky", ["#16234f", "#4a4f96", "#c9808a", "#f6c597"]) + radial("dawn", "#ffe2b0", 0.55),
      stars(23, 60, 560, "#ffffff", 0.7) +
        `<ellipse cx="300" cy="1230" rx="620" ry="260" fill="url(#dawn)"/>` +
        hills([1240, 1200, 1225, 1190, 1215, 1235], 1240, "#3b3a6e", 0.9) +
        mosque({ cx: 560, baseY: 1370, scale: 0.95, colour: "#1a1d42", light: "#ffd9a0" }) +
        `<rect y="1366" width="${W}" height="${H - 1366}" fill="#151838"/>`,
    ),
  // Night by water: a cluster of domes and their reflection.
  "own-03": () =>
    svg(
      "قباب على الماء ليلاً",
      skyGradient("sky", ["#050816", "#0d1533", "#1a2556", "#2a3570"]) + radial("moonGlow", "#dfe7ff", 0.3),
      stars(37, 140, 1050, "#dfe7ff", 0.95) +
        crescent(260, 290, 46, "#eef2ff", "moonGlow") +
        mosque({ cx: 620, baseY: 1250, scale: 0.8, colour: "#060a1a", light: "#f4c46b" }) +
        `<rect y="1248" width="${W}" height="${H - 1248}" fill="#0b1330"/>` +
        `<g opacity="0.28" transform="translate(0 2498) scale(1 -1)">` +
        mosque({ cx: 620, baseY: 1250, scale: 0.8, colour: "#1d2a5c", light: "#8a7440" }) +
        `</g>` +
        `<path d="M120 1300h260M560 1340h300M240 1390h200M640 1440h220" stroke="#afc3ff" stroke-opacity="0.18" stroke-width="4" stroke-linecap="round"/>`,
    ),
  // Midday: a high sun over a pale courtyard mosque.
  "own-04": () =>
    svg(
      "مسجد في ضحى النهار",
      skyGradient("sky", ["#0d63bf", "#3b9be6", "#9fd0f3", "#f2dba0"]) + radial("sun", "#fff5cc", 0.9),
      `<circle cx="800" cy="170" r="230" fill="url(#sun)"/><circle cx="800" cy="170" r="58" fill="#fffbe6"/>` +
        cloud(170, 470, 1.1) +
        cloud(700, 610, 0.8) +
        hills([1290, 1265, 1280, 1255, 1275, 1290], 1290, "#c9a86a", 0.8) +
        mosque({ cx: 470, baseY: 1390, scale: 1.05, colour: "#24406e", light: "#16284a" }) +
        `<rect y="1386" width="${W}" height="${H - 1386}" fill="#b88a4e"/>`,
    ),
  // Sunset: the sun touching the horizon behind the minarets.
  "own-05": () =>
    svg(
      "غروب الشمس خلف المآذن",
      skyGradient("sky", ["#271847", "#7e3565", "#dd5546", "#fba957"]) + radial("sun", "#ffd08a", 0.85),
      stars(51, 25, 380, "#ffffff", 0.5) +
        `<circle cx="420" cy="1200" r="330" fill="url(#sun)"/><circle cx="420" cy="1215" r="96" fill="#ffcf7a"/>` +
        hills([1260, 1235, 1250, 1228, 1248, 1262], 1262, "#5a2346", 0.9) +
        mosque({ cx: 520, baseY: 1380, scale: 1, colour: "#1e0f2b", light: "#ffb37a" }) +
        `<rect y="1376" width="${W}" height="${H - 1376}" fill="#1e0f2b"/>`,
    ),
  // Afternoon: long warm light, palms beside a small mosque.
  "own-06": () =>
    svg(
      "مسجد بين النخيل عصراً",
      skyGradient("sky", ["#356f7e", "#78aeb1", "#e0cc9c", "#d49f62"]) + radial("sun", "#fff0c4", 0.8),
      `<circle cx="220" cy="640" r="260" fill="url(#sun)"/><circle cx="220" cy="640" r="60" fill="#fff4d6"/>` +
        hills([1280, 1250, 1270, 1240, 1262, 1280], 1280, "#a77b4c", 0.85) +
        mosque({ cx: 600, baseY: 1390, scale: 0.85, colour: "#2c2a22", light: "#6b5a36" }) +
        palm(150, 1395, 380, "#2c2a22") +
        palm(870, 1395, 300, "#2c2a22") +
        `<rect y="1388" width="${W}" height="${H - 1388}" fill="#5e4a30"/>`,
    ),
};

for (const [id, draw] of Object.entries(scenes)) {
  writeFileSync(join(here, `${id}.svg`), draw());
}
