// A count with its noun in Arabic number agreement: «ذكر واحد», «ذكران», «٨ أذكار»,
// «١١ ذكراً», «١٠٠ ذكر». Numbers above a hundred agree with their last two digits.

import { toNumerals, type Numerals } from "../timetable";

/** The forms a counted noun takes. */
export interface CountedNoun {
  /** One, and a hundred, a thousand, …: «ذكر». */
  singular: string;
  /** Two: «ذكران». */
  dual: string;
  /** Three to ten: «أذكار». */
  plural: string;
  /** Eleven to ninety-nine, accusative: «ذكراً». */
  accusative: string;
  /** Whether «واحد» agrees as «واحدة». */
  feminine: boolean;
}

export const NOUNS = {
  zikr: { singular: "ذكر", dual: "ذكران", plural: "أذكار", accusative: "ذكراً", feminine: false },
  ayah: { singular: "آية", dual: "آيتان", plural: "آيات", accusative: "آية", feminine: true },
  minute: { singular: "دقيقة", dual: "دقيقتان", plural: "دقائق", accusative: "دقيقة", feminine: true },
  day: { singular: "يوم", dual: "يومان", plural: "أيام", accusative: "يوماً", feminine: false },
  page: { singular: "صفحة", dual: "صفحتان", plural: "صفحات", accusative: "صفحة", feminine: true },
} as const satisfies Record<string, CountedNoun>;

/** `n` (a whole number ≥ 0) things of `noun`, its digits in the chosen numerals. */
export function countPhrase(n: number, noun: CountedNoun, numerals: Numerals = "arab"): string {
  if (n === 1) return `${noun.singular} ${noun.feminine ? "واحدة" : "واحد"}`;
  if (n === 2) return noun.dual;
  const lastTwo = n % 100;
  const digits = toNumerals(n, numerals);
  if (lastTwo >= 3 && lastTwo <= 10) return `${digits} ${noun.plural}`;
  if (lastTwo >= 11) return `${digits} ${noun.accusative}`;
  return `${digits} ${noun.singular}`;
}
