import { describe, expect, it } from "vitest";
import { reminderLabel } from "./choices";

describe("reminder labels", () => {
  it.each([
    [0, "arab", "بدون تنبيه قبلها"],
    [15, "arab", "قبلها ١٥ د"],
    [45, "latn", "قبلها 45 د"],
  ] as const)("%d minutes", (m, numerals, label) => expect(reminderLabel(m, numerals)).toBe(label));
});
