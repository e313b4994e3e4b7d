import { toNumerals, type Numerals } from "../timetable";
import "./widgets.css";

/** "0" alone for zero, else the sign ("+" or U+2212), the digits and the unit. */
export function stepperText(value: number, numerals: Numerals, unit: string): string {
  if (value === 0) return toNumerals(0, numerals);
  const sign = value > 0 ? "+" : "\u2212";
  return `${sign}${toNumerals(Math.abs(value), numerals)}${unit}`;
}

export function Stepper({
  value,
  min,
  max,
  unit,
  numerals,
  label,
  onChange,
}: {
  value: number;
  min: number;
  max: number;
  unit: string;
  numerals: Numerals;
  /** Names the group for assistive technology. */
  label: string;
  onChange: (value: number) => void;
}) {
  return (
    <div className="stepper" role="group" aria-label={label}>
      <button type="button" aria-label="زيادة" disabled={value >= max} onClick={() => onChange(value + 1)}>
        +
      </button>
      <span className="value" aria-live="polite">
        {stepperText(value, numerals, unit)}
      </span>
      <button type="button" aria-label="إنقاص" disabled={value <= min} onClick={() => onChange(value - 1)}>
        −
      </button>
    </div>
  );
}
