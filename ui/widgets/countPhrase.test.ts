import { describe, expect, it } from "vitest";
import { NOUNS, countPhrase } from "./countPhrase";

describe("countPhrase", () => {
  it.each([
    [1, NOUNS.zikr, "arab", "ذكر واحد"],
    [2, NOUNS.zikr, "arab", "ذكران"],
    [8, NOUNS.zikr, "arab", "٨ أذكار"],
    [10, NOUNS.zikr, "arab", "١٠ أذكار"],
    [11, NOUNS.zikr, "arab", "١١ ذكراً"],
    [13, NOUNS.zikr, "latn", "13 ذكراً"],
    [100, NOUNS.zikr, "arab", "١٠٠ ذكر"],
    [0, NOUNS.zikr, "arab", "٠ ذكر"],
    [1, NOUNS.ayah, "arab", "آية واحدة"],
    [2, NOUNS.ayah, "arab", "آيتان"],
    [7, NOUNS.ayah, "arab", "٧ آيات"],
    [11, NOUNS.ayah, "arab", "١١ آية"],
    [103, NOUNS.ayah, "arab", "١٠٣ آيات"],
    [286, NOUNS.ayah, "arab", "٢٨٦ آية"],
    [3, NOUNS.ayah, "arab", "٣ آيات"],
    [10, NOUNS.ayah, "arab", "١٠ آيات"],
    [99, NOUNS.ayah, "arab", "٩٩ آية"],
    [100, NOUNS.ayah, "arab", "١٠٠ آية"],
    [102, NOUNS.ayah, "arab", "١٠٢ آية"],
    [110, NOUNS.ayah, "arab", "١١٠ آيات"],
    [111, NOUNS.ayah, "arab", "١١١ آية"],
    [200, NOUNS.ayah, "arab", "٢٠٠ آية"],
    [1, NOUNS.day, "arab", "يوم واحد"],
    [2, NOUNS.day, "arab", "يومان"],
    [7, NOUNS.day, "arab", "٧ أيام"],
    [30, NOUNS.day, "arab", "٣٠ يوماً"],
    [1, NOUNS.page, "arab", "صفحة واحدة"],
    [2, NOUNS.page, "arab", "صفحتان"],
    [20, NOUNS.page, "arab", "٢٠ صفحة"],
    [604, NOUNS.page, "arab", "٦٠٤ صفحات"],
    [1, NOUNS.minute, "arab", "دقيقة واحدة"],
    [3, NOUNS.minute, "latn", "3 دقائق"],
    [15, NOUNS.minute, "arab", "١٥ دقيقة"],
  ] as const)("%i of %o (%s) → %s", (n, noun, numerals, text) => {
    expect(countPhrase(n, noun, numerals)).toBe(text);
  });
});
