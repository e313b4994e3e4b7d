// Types of the Arabic name checks, for the page's tests.
export function arabicSkeletons(name: string): string[];
export function latinSkeletons(name: string): string[];
export function foldLatin(text: string): string;
export function skeletonDistance(arabic: string, latinNames: readonly string[]): number;
export function arabicCandidates(alternateNames: readonly string[]): string[];
export function latinNames(name: string, asciiName: string, alternateNames: readonly string[]): string[];
export function formRule(name: string, countryNames: ReadonlySet<string>): string;
export interface NamedPlace {
  id: number;
  country: string;
  population: number;
  candidates: string[];
  own: string[];
  latin: string[];
  report: boolean;
}
export function chooseArabicNames(
  places: readonly NamedPlace[],
  countryNames: ReadonlySet<string>,
): { chosen: Map<number, string>; removed: Record<string, number> };
