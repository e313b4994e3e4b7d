// The rule provider of @js-joda/timezone without its data; the page loads its own subset.
declare module "@js-joda/timezone/dist/js-joda-timezone-empty.esm.js";
