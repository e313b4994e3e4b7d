// The rule provider of @js-joda/timezone on its own: the page loads its own subset of the data.
declare module "@js-joda/timezone/src/MomentZoneRulesProvider.js" {
  export const MomentZoneRulesProvider: {
    getRules(zoneId: string): unknown;
    getAvailableZoneIds(): string[];
    getTzdbData(): unknown;
    loadTzdbData(packed: { version: string; zones: string[]; links: string[] }): void;
  };
}
