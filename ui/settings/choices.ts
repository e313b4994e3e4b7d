import { toNumerals, type Numerals } from "../timetable";

export const ALERT_MODES = [
  { value: "adhan", label: "أذان كامل" },
  { value: "short", label: "أذان مختصر (التكبيرات)" },
  { value: "notification", label: "إشعار فقط" },
  { value: "off", label: "بدون" },
] as const;

export const REMINDER_CHOICES = [0, 5, 10, 15, 20, 30, 45, 60] as const;

export function reminderLabel(minutes: number, numerals: Numerals): string {
  return minutes === 0 ? "بدون تنبيه قبلها" : `قبلها ${toNumerals(minutes, numerals)} د`;
}
