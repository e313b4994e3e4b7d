export type PageId = "home" | "settings" | "city" | "credits" | "month" | "qibla";

/** What the shell hands its pages: push a page, or pop the top one. */
export interface Nav {
  open(page: PageId): void;
  back(): void;
}

/** Pushes a page id. */
export function pushPage(stack: readonly PageId[], page: PageId): PageId[] {
  return [...stack, page];
}

/** Pops the top page; the last page always stays. */
export function popPage(stack: readonly PageId[]): PageId[] {
  return stack.length > 1 ? stack.slice(0, -1) : [...stack];
}
