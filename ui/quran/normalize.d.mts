export declare function normalizeSearchText(text: string): string;
