export declare function normalizeSearchText(text: string): string;
export declare function normalizeUthmaniText(text: string): string;
