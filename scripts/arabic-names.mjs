// Checks that an Arabic name GeoNames lists among a town's alternate names is the town's own
// name: GeoNames' lists mix in the names of other places, of provinces, other languages'
// spellings and mistyped letters, and a wrong name shown to a user is worse than the Latin one.

// Only the letters of Arabic itself (with ڤ for "v"), its marks and plain punctuation; a name
// with a letter only Persian, Urdu, Kurdish or Uyghur use (پ چ ژ گ ک ی ٹ ڈ ڑ ں ہ ھ ے ۀ …) or
// a joiner is someone else's spelling.
const ARABIC_LETTERS = /^[\u0621-\u063A\u0641-\u0652\u0670\u0671\u06A4][\u0621-\u063A\u0641-\u0652\u0670\u0671\u06A4 '()\-.]*$/;
// Uyghur writes a word's first vowel on «ئ»; Arabic never starts a word with it.
const UYGHUR_VOWEL_SEAT = /(^|[ \-(])\u0626/;
// Any Arabic-script letter at all: the names worth checking.
const ARABIC_SCRIPT = /[\u0600-\u06FF]/;
// Names of a district, emirate, province, island or municipality rather than the town itself.
const AREA_WORD =
  /(^|[ (])(مدينة|إمارة|امارة|محافظة|منطقة|جزيرة|جزر|بلدية|ولاية|مقاطعة|ناحية|قضاء|إقليم|اقليم|مركز|لواء|دائرة|مديرية|شعبية|كونتية|مقاطعه|محافظه|منطقه|ضلع|قرية|بلدة)([ )]|$)/;
// «ى» belongs only at the end of a word; inside one it stands for a Persian «ی» typed wrong.
const DOTLESS_YA_INSIDE = /\u0649(?=[\u0621-\u064A])/;

// Arabic letters by the Latin sounds they are written for, in classes wide enough for the
// usual transliterations (ج ق ك غ all stand for "g" somewhere; ب and ف for "p" and "v").
const ARABIC_CLASS = new Map(
  Object.entries({
    B: "بفڤ",
    T: "تط",
    D: "دضذ",
    K: "جكقغ",
    H: "حهخ",
    S: "سصشزظث",
    L: "ل",
    M: "م",
    N: "ن",
    R: "ر",
  }).flatMap(([cls, letters]) => [...letters].map((l) => [l, cls])),
);

/**
 * The consonant skeletons of an Arabic name (its consonants' classes): «و» may be a vowel or a
 * "v", a final «ه» or «ة» a vowel or an "h"/"t", and the article «ال» of a word may be dropped,
 * since Latin names often leave it out.
 */
export function arabicSkeletons(name) {
  let skeletons = [""];
  for (const word of name.replace(/[\u064B-\u0652\u0670\u0640]/g, "").split(/[\s\-()]+/)) {
    if (word === "") continue;
    let options = [""];
    [...word].forEach((ch, i) => {
      let classes = [ARABIC_CLASS.get(ch) ?? ""];
      if (ch === "\u0648") classes = ["", "B"];
      if (i === word.length - 1 && i > 0 && (ch === "\u0647" || ch === "\u0629")) classes = ["", "H", "T"];
      options = options.flatMap((o) => classes.map((c) => o + c));
    });
    if (word.length > 3 && /^[اأ]ل/.test(word)) options = [...options, ...options.map((o) => o.slice(1))];
    skeletons = [...new Set(skeletons.flatMap((s) => options.map((o) => s + o)))].slice(0, MAX_SKELETONS);
  }
  return [...new Set(skeletons.map(collapse))];
}

// Latin spellings, longest first; each gives the classes it may stand for ("" = silent).
const LATIN_UNITS = [
  ["sch", ["S"]],
  ["tch", ["TS", "S"]],
  ["sh", ["S"]],
  ["ch", ["S", "K", "H", "TS"]],
  ["th", ["T", "D", "S"]],
  ["w", ["", "B"]],
  ["ph", ["B"]],
  ["kh", ["H", "K"]],
  ["gh", ["K", "H", ""]],
  ["dh", ["D", "S"]],
  ["zh", ["S", "K"]],
  ["dj", ["K", "D"]],
  ["dzh", ["K"]],
  ["tz", ["TS", "S"]],
  ["ts", ["TS", "S"]],
  ["ck", ["K"]],
  ["qu", ["K"]],
  ["ng", ["NK", "N"]],
  ["x", ["KS", "S", "H"]],
  ["j", ["K", "H", ""]],
  ["g", ["K"]],
  ["k", ["K"]],
  ["q", ["K"]],
  ["c", ["K", "S", "TS"]],
  ["b", ["B"]],
  ["p", ["B"]],
  ["f", ["B"]],
  ["v", ["B"]],
  ["t", ["T"]],
  ["d", ["D"]],
  ["s", ["S"]],
  ["z", ["S"]],
  ["h", ["H", ""]],
  ["l", ["L"]],
  ["m", ["M"]],
  ["n", ["N"]],
  ["r", ["R"]],
];
// The Arabic article as Latin names write it, a word of its own ("Al Ain", "Ad-Dammam").
const ARTICLE = /^(al|el|ad|adh|ar|as|ash|at|ath|az|an|ed|er|es|esh|et|ez|en)$/;
const MAX_SKELETONS = 256;

/** Latin letters without accents or special forms, lower case ("Gøteborg" → "goteborg"). */
export function foldLatin(text) {
  return text
    .toLowerCase()
    .replace(/[øœ]/g, "o")
    .replace(/æ/g, "ae")
    .replace(/ß/g, "ss")
    .replace(/[łŀ]/g, "l")
    .replace(/ı/g, "i")
    .replace(/[đð]/g, "d")
    .replace(/þ/g, "th")
    .replace(/ħ/g, "h")
    .replace(/ŧ/g, "t")
    .normalize("NFD")
    .replace(/\p{M}/gu, "");
}

/** The skeletons a Latin name may have under the usual Arabic transliterations. */
export function latinSkeletons(name) {
  // Polish "ł" is said as "w" («فروتسواف» for Wrocław)
  const words = foldLatin(name.replace(/ł/g, "w").replace(/Ł/g, "W"))
    .replace(/[^a-z\s\-']/g, " ")
    .split(/[\s\-']+/)
    .filter((w) => w !== "" && !ARTICLE.test(w));
  let skeletons = [""];
  for (const word of words) {
    for (let i = 0; i < word.length; ) {
      if ("aeiouy".includes(word[i])) {
        i++;
        continue;
      }
      const unit = LATIN_UNITS.find(([spelling]) => word.startsWith(spelling, i));
      if (!unit) {
        i++;
        continue;
      }
      let classes = unit[1];
      // "h" after a vowel at a word's end is the Latin mark of a final «ة» or «ه»
      if (unit[0] === "h" && i === word.length - 1 && i > 0) classes = ["H", ""];
      // "c" before e, i, y is an "s"
      if (unit[0] === "c") classes = "eiy".includes(word[i + 1] ?? "") ? ["S", "TS"] : ["K", "TS"];
      // French and English leave a final "s" or "x", and "t" or "d" after "r" or "n", unsaid
      // ("Lourdes", «لورد»; "Rochefort", «روشفور»)
      const final = i === word.length - 1;
      if (final && ("sx".includes(unit[0]) || ("td".includes(unit[0]) && "rn".includes(word[i - 1])))) {
        classes = [...classes, ""];
      }
      const next = new Set();
      for (const s of skeletons) for (const c of classes) if (next.size < MAX_SKELETONS) next.add(s + c);
      skeletons = [...next];
      i += unit[0].length;
    }
  }
  return [...new Set(skeletons.map(collapse))];
}

// A doubled consonant is written once in Arabic.
function collapse(s) {
  return s.replace(/(.)\1+/g, "$1");
}

// Sounds that transliterations swap ("Siirt", «سعرد»; "Aachen", «آخن») differ by half a letter.
const CLOSE = new Set(["TD", "DT", "KH", "HK"]);
const substitution = (x, y) => (x === y ? 0 : CLOSE.has(x + y) ? 0.5 : 1);

function editDistance(a, b) {
  let row = Array.from({ length: b.length + 1 }, (_, j) => j);
  for (let i = 1; i <= a.length; i++) {
    const next = [i];
    for (let j = 1; j <= b.length; j++) {
      next[j] = Math.min(row[j] + 1, next[j - 1] + 1, row[j - 1] + substitution(a[i - 1], b[j - 1]));
    }
    row = next;
  }
  return row[b.length];
}

/**
 * How far an Arabic name's skeleton is from the nearest skeleton of the Latin names:
 * 0 when it spells one of them.
 */
export function skeletonDistance(arabic, latinNames) {
  let best = Infinity;
  for (const a of arabicSkeletons(arabic)) {
    for (const name of latinNames) {
      for (const s of latinSkeletons(name)) {
        best = Math.min(best, editDistance(a, s));
        if (best === 0) return 0;
      }
    }
  }
  return best;
}

const wordCount = (name) => name.split(/[\s\-()]+/).filter(Boolean).length;

/** The Arabic-script names among a place's alternate names, "town، country" cut to the town. */
export function arabicCandidates(alternateNames) {
  const names = [];
  for (const alt of alternateNames) {
    const name = alt.split("\u060C")[0].trim();
    if (ARABIC_SCRIPT.test(name) && !names.includes(name)) names.push(name);
  }
  return names;
}

/**
 * The Latin names that stand for the place itself: its name, ASCII name and capitalised
 * alternates.
 */
export function latinNames(name, asciiName, alternateNames) {
  // GeoNames' lower-case Latin alternates are machine romanisations of its other-script names
  // ("jhfyt" for «جحفية»), so they would vouch for any name: only capitalised ones count.
  const alternates = alternateNames.filter((n) => /^\p{Lu}/u.test(n) && /^[\p{Script=Latin}\s\-'.()]+$/u.test(n));
  return [...new Set([name, asciiName, ...alternates].filter(Boolean))];
}

/** Why a name cannot be a town's own Arabic name, before its spelling is compared. */
export function formRule(name, countryNames) {
  if (!ARABIC_LETTERS.test(name) || UYGHUR_VOWEL_SEAT.test(name)) return "script";
  if (DOTLESS_YA_INSIDE.test(name)) return "dotless-ya";
  if (AREA_WORD.test(name.replace(/[\u064B-\u0652\u0670\u0640]/g, ""))) return "area";
  if (countryNames.has(name)) return "country";
  return "";
}

/**
 * Chooses each place's Arabic name. `places` holds {id, country, population, candidates,
 * own (its name and ASCII name), latin (all its Latin names), report}; `countryNames` is the set of every country's Arabic name. Returns the chosen
 * name by place id ("" for none) and, per rule, how many candidate names of the places marked
 * `report` it turned away.
 */
export function chooseArabicNames(places, countryNames) {
  const removed = { script: 0, "dotless-ya": 0, area: 0, country: 0, "other-place": 0, skeleton: 0 };
  // Which places spell each well-formed name exactly, and the most populous of them.
  const exactOwner = new Map();
  const formed = new Map();
  for (const p of places) {
    const ok = [];
    for (const name of p.candidates) {
      const rule = formRule(name, countryNames);
      if (rule) {
        if (p.report) removed[rule]++;
        continue;
      }
      const distance = skeletonDistance(name, p.latin);
      ok.push({ name, distance });
      if (distance === 0) {
        const owner = exactOwner.get(name);
        if (!owner || owner.population < p.population) exactOwner.set(name, p);
      }
    }
    formed.set(p.id, ok);
  }
  // A name several places of a country carry belongs to those it spells best.
  const bestInCountry = new Map();
  for (const p of places) {
    for (const { name, distance } of formed.get(p.id)) {
      const key = `${p.country}|${name}`;
      bestInCountry.set(key, Math.min(bestInCountry.get(key) ?? Infinity, distance));
    }
  }
  const chosen = new Map();
  for (const p of places) {
    // the name that spells the place's own name, else one that spells another of its Latin
    // names, else one a letter away from them (half a letter for a short name)
    const tiers = ["", "", ""];
    for (const { name, distance } of formed.get(p.id)) {
      const owner = exactOwner.get(name);
      const elsewhere = owner && owner !== p && (owner.country === p.country || owner.population > p.population);
      const shared = bestInCountry.get(`${p.country}|${name}`) < distance;
      const own = distance === 0 ? skeletonDistance(name, p.own) : Infinity;
      if (distance > 0 && (elsewhere || shared)) {
        if (p.report) removed["other-place"]++;
      } else if (own === 0) {
        tiers[0] ||= name;
      } else if (distance === 0) {
        tiers[1] ||= name;
      } else if (
        (distance <= 0.5 || (distance <= 1 && Math.min(...arabicSkeletons(name).map((a) => a.length)) >= 4)) &&
        // a near name with a word more than the town's own name carries another name beside it
        // («مينوكامو غيفو»: the town and its prefecture)
        wordCount(name) <= Math.max(...p.own.map(wordCount))
      ) {
        tiers[2] ||= name;
      } else if (p.report) {
        removed.skeleton++;
      }
    }
    chosen.set(p.id, tiers.find(Boolean) ?? "");
  }
  return { chosen, removed };
}
