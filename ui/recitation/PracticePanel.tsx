import { surahInfo } from "../quran";
import { quranStore, settingsStore, useStore, type PracticeSettings } from "../state";
import { toNumerals } from "../timetable";

type Numerals = "arab" | "latn";

/** "مرة واحدة", "مرتان", "٣ مرات" … "١٠ مرات"; 0 is without end. */
export function timesLabel(n: number, numerals: Numerals): string {
  if (n === 0) return "بلا توقف";
  if (n === 1) return "مرة واحدة";
  if (n === 2) return "مرتان";
  return `${toNumerals(n, numerals)} مرات`;
}

/** "بلا مهلة", "ثانية واحدة", "ثانيتان", "٣ ثوانٍ" … "١٠ ثوانٍ". */
export function pauseLabel(seconds: number, numerals: Numerals): string {
  if (seconds === 0) return "بلا مهلة";
  if (seconds === 1) return "ثانية واحدة";
  if (seconds === 2) return "ثانيتان";
  return `${toNumerals(seconds, numerals)} ثوانٍ`;
}

export function sleepLabel(minutes: number, numerals: Numerals): string {
  if (minutes === 0) return "بلا مؤقت";
  if (minutes === 60) return "بعد ساعة";
  return `بعد ${toNumerals(minutes, numerals)} دقيقة`;
}

const TIMES = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0];
const PAUSES = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10];
const SLEEPS = [0, 15, 30, 60];

function Choice({
  label,
  value,
  options,
  text,
  onChange,
}: {
  label: string;
  value: number;
  options: number[];
  text(n: number): string;
  onChange(n: number): void;
}) {
  return (
    <label className="sheet-row practice-row">
      <span className="row-label">{label}</span>
      <select value={value} aria-label={label} onChange={(e) => onChange(Number(e.target.value))}>
        {options.map((n) => (
          <option key={n} value={n}>
            {text(n)}
          </option>
        ))}
      </select>
    </label>
  );
}

/** Repetition for memorising: per ayah, a range of the open surah, pauses and a sleep timer. */
export function PracticePanel({ surah }: { surah: number }) {
  const { practice } = useStore(quranStore);
  const { numerals } = useStore(settingsStore);
  const count = surahInfo(surah).ayahs;
  const set = (change: Partial<PracticeSettings>) => quranStore.set({ practice: { ...practice, ...change } });
  const range = practice.range?.surah === surah ? practice.range : null;
  const ayahs = Array.from({ length: count }, (_, i) => i + 1);
  const setRange = (from: number, to: number) =>
    set({ range: { surah, from: Math.min(from, to), to: Math.max(from, to) } });

  return (
    <div className="practice">
      <b className="sheet-title">التكرار للحفظ</b>
      <Choice
        label="تكرار كل آية"
        value={practice.ayahRepeat}
        options={TIMES}
        text={(n) => timesLabel(n, numerals)}
        onChange={(ayahRepeat) => set({ ayahRepeat })}
      />
      <label className="sheet-row follow-row">
        <span className="row-label">تكرار مقطع من هذه السورة</span>
        <input
          type="checkbox"
          checked={range !== null}
          onChange={(e) => set({ range: e.target.checked ? { surah, from: 1, to: Math.min(count, 5) } : null })}
        />
      </label>
      {range && (
        <>
          <Choice
            label="من الآية"
            value={range.from}
            options={ayahs}
            text={(n) => toNumerals(n, numerals)}
            onChange={(from) => setRange(from, range.to)}
          />
          <Choice
            label="إلى الآية"
            value={range.to}
            options={ayahs}
            text={(n) => toNumerals(n, numerals)}
            onChange={(to) => setRange(range.from, to)}
          />
          <Choice
            label="تكرار المقطع"
            value={practice.rangeRepeat}
            options={TIMES}
            text={(n) => timesLabel(n, numerals)}
            onChange={(rangeRepeat) => set({ rangeRepeat })}
          />
          <Choice
            label="بعد المقطع"
            value={practice.after === "range" ? 0 : 1}
            options={[0, 1]}
            text={(n) => (n === 0 ? "إيقاف التلاوة" : "متابعة إلى آخر السورة")}
            onChange={(n) => set({ after: n === 0 ? "range" : "surah" })}
          />
        </>
      )}
      <Choice
        label="مهلة بين التكرارات"
        value={practice.pauseSeconds}
        options={PAUSES}
        text={(n) => pauseLabel(n, numerals)}
        onChange={(pauseSeconds) => set({ pauseSeconds })}
      />
      <Choice
        label="إيقاف التلاوة تلقائيًا"
        value={practice.sleepMinutes}
        options={SLEEPS}
        text={(n) => sleepLabel(n, numerals)}
        onChange={(sleepMinutes) => set({ sleepMinutes })}
      />
    </div>
  );
}
