/** The forms an Arabic noun takes after a number. */
export interface CountForms {
  /** One, said without the digit: "آية واحدة". */
  one: string;
  /** Two, the dual, said without the digit: "آيتان". */
  two: string;
  /** After 3 to 10 (and 103–110 …): the plural, "آيات". */
  few: string;
  /** After 11 to 99, 100, 101, 102 …: the singular, "آية". */
  many: string;
}

export const AYAH_FORMS: CountForms = { one: "آية واحدة", two: "آيتان", few: "آيات", many: "آية" };

/**
 * A count with its noun in the form Arabic grammar asks for: «آية واحدة», «آيتان», «٧ آيات»,
 * «١١ آية», «١٠٣ آيات». `digits` writes the number in the user's chosen digits.
 */
export function countLabel(n: number, forms: CountForms, digits: (n: number) => string): string {
  if (n === 1) return forms.one;
  if (n === 2) return forms.two;
  const rest = n % 100;
  return `${digits(n)} ${rest >= 3 && rest <= 10 ? forms.few : forms.many}`;
}
