import { describe, expect, it } from "vitest";
import { toNumerals } from "../timetable";
import { AYAH_FORMS, countLabel } from "./counts";

describe("countLabel", () => {
  const arab = (n: number) => toNumerals(n, "arab");
  it.each([
    [1, "آية واحدة"],
    [2, "آيتان"],
    [3, "٣ آيات"],
    [7, "٧ آيات"],
    [10, "١٠ آيات"],
    [11, "١١ آية"],
    [99, "٩٩ آية"],
    [100, "١٠٠ آية"],
    [102, "١٠٢ آية"],
    [103, "١٠٣ آيات"],
    [110, "١١٠ آيات"],
    [111, "١١١ آية"],
    [286, "٢٨٦ آية"],
  ])("%i → %s", (n, label) => expect(countLabel(n, AYAH_FORMS, arab)).toBe(label));

  it("writes the digits the user chose", () => {
    expect(countLabel(7, AYAH_FORMS, (n) => toNumerals(n, "latn"))).toBe("7 آيات");
  });
});
