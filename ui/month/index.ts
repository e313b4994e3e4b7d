// Public face of the month timetable.
export { MonthScreen } from "./MonthScreen";
export { monthDays, monthRows, placeContext, type MonthRef, type MonthRow } from "./monthTable";
