import { describe, expect, it } from "vitest";
import { stepperText } from "./Stepper";

describe("stepperText", () => {
  it.each([
    [0, "arab", " د", "٠"],
    [-1, "arab", " د", "\u2212١ د"],
    [30, "arab", " د", "+٣٠ د"],
    [-2, "latn", " يوم", "\u22122 يوم"],
    [12, "latn", " د", "+12 د"],
  ] as const)("%d (%s) reads %j", (value, numerals, unit, text) => {
    expect(stepperText(value, numerals, unit)).toBe(text);
  });
});
