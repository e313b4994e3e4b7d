import { useEffect, useId, useRef, useState } from "react";
import { saveTextFile } from "../bridge";
import type { CalcSettings } from "../engine";
import type { CivilDate } from "../dates";
import type { Location } from "../state";
import { toNumerals, type Numerals } from "../timetable";
import { NOUNS, countPhrase } from "../widgets";
import { writeCalendar, writeCsv } from "./exportFiles";
import {
  RANGE_NAMES,
  exportFileName,
  offeredYears,
  rangeDays,
  type ExportFormat,
  type ExportRange,
} from "./exportRange";
import { dayRows, placeContext, type MonthRef } from "./monthTable";

/** Minutes before a prayer that a calendar reminder may ring; 0 is none. */
export const REMINDER_CHOICES = [0, 5, 10, 15, 20, 30] as const;

const FORMATS: Record<ExportFormat, { label: string; hint: string; filter: string; type: string }> = {
  ics: {
    label: "تقويم",
    hint: "يُضاف إلى تطبيق التقويم، وتبقى أوقاته صحيحة في أي منطقة زمنية.",
    filter: "تقويم iCalendar",
    type: "text/calendar;charset=utf-8",
  },
  csv: {
    label: "جدول بيانات",
    hint: "يُفتح في برامج جداول البيانات: صف لكل يوم بتوقيت المدينة.",
    filter: "جدول بيانات CSV",
    type: "text/csv;charset=utf-8",
  },
};

type Status = { kind: "idle" } | { kind: "saving" } | { kind: "saved"; name: string } | { kind: "error"; text: string };

const baseName = (path: string) => path.slice(path.lastIndexOf("/") + 1);

export function ExportSheet({
  place,
  calc,
  hijriAdjustment,
  numerals,
  shown,
  today,
  onClose,
}: {
  place: Location;
  calc: CalcSettings;
  hijriAdjustment: number;
  numerals: Numerals;
  shown: MonthRef;
  today: CivilDate;
  onClose: () => void;
}) {
  const [range, setRange] = useState<ExportRange>("month");
  const [format, setFormat] = useState<ExportFormat>("ics");
  const [year, setYear] = useState(shown.year);
  const [reminder, setReminder] = useState(0);
  const [status, setStatus] = useState<Status>({ kind: "idle" });
  const titleId = useId();
  const first = useRef<HTMLInputElement>(null);
  const years = offeredYears(shown.kind, today, hijriAdjustment);
  const yearSuffix = shown.kind === "hijri" ? " هـ" : "";

  useEffect(() => {
    first.current?.focus();
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") onClose();
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [onClose]);

  const save = async () => {
    const days = rangeDays(range, shown, today, year, hijriAdjustment);
    if (!days) {
      setStatus({ kind: "error", text: "هذه المدة خارج نطاق التقويم." });
      return;
    }
    setStatus({ kind: "saving" });
    const rows = dayRows(days, placeContext(place, calc, hijriAdjustment), today);
    const contents =
      format === "ics"
        ? writeCalendar(rows, {
            placeName: place.name,
            placeId: place.cityId,
            stamp: Date.now(),
            alarmMinutes: reminder > 0 ? reminder : null,
          })
        : writeCsv(rows, place.timeZone);
    const fileName = exportFileName(place.name, range, shown, today, year, format, hijriAdjustment);
    try {
      const saved = await saveTextFile({
        fileName,
        filterName: FORMATS[format].filter,
        extensions: [format],
        contents,
        type: FORMATS[format].type,
      });
      setStatus(saved === null ? { kind: "idle" } : { kind: "saved", name: baseName(saved) });
    } catch (error) {
      setStatus({ kind: "error", text: typeof error === "string" ? error : "تعذّر حفظ الملف." });
    }
  };

  return (
    <div className="sheet-backdrop" onClick={onClose}>
      <div
        className="sheet export-sheet"
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        onClick={(e) => e.stopPropagation()}
      >
        <b className="sheet-title" id={titleId}>
          تصدير المواقيت
        </b>
        <fieldset className="export-group">
          <legend>المدة</legend>
          {(Object.keys(RANGE_NAMES) as ExportRange[]).map((r, i) => (
            <label key={r} className="export-option" data-range={r}>
              <input
                ref={i === 0 ? first : undefined}
                type="radio"
                name="export-range"
                checked={range === r}
                onChange={() => setRange(r)}
              />
              <span>{RANGE_NAMES[r]}</span>
              {r === "year" && (
                <select
                  aria-label="السنة"
                  value={year}
                  onChange={(e) => {
                    setYear(Number(e.target.value));
                    setRange("year");
                  }}
                >
                  {years.map((y) => (
                    <option key={y} value={y}>
                      {toNumerals(y, numerals)}
                      {yearSuffix}
                    </option>
                  ))}
                </select>
              )}
            </label>
          ))}
        </fieldset>
        <fieldset className="export-group">
          <legend>الصيغة</legend>
          <div className="export-formats" role="radiogroup" aria-label="الصيغة">
            {(Object.keys(FORMATS) as ExportFormat[]).map((f) => (
              <button
                key={f}
                type="button"
                role="radio"
                aria-checked={format === f}
                className={format === f ? "on" : undefined}
                data-format={f}
                onClick={() => setFormat(f)}
              >
                {FORMATS[f].label}
              </button>
            ))}
          </div>
          <p className="export-hint">{FORMATS[format].hint}</p>
          {format === "ics" && (
            <label className="export-reminder">
              <span>التذكير</span>
              <select value={reminder} onChange={(e) => setReminder(Number(e.target.value))}>
                {REMINDER_CHOICES.map((m) => (
                  <option key={m} value={m}>
                    {m === 0 ? "بلا تذكير" : `${countPhrase(m, NOUNS.minute, numerals)} قبل الصلاة`}
                  </option>
                ))}
              </select>
            </label>
          )}
        </fieldset>
        <p className={`export-status ${status.kind}`} role="status">
          {status.kind === "saved" && `حُفظ الملف «${status.name}».`}
          {status.kind === "error" && status.text}
          {status.kind === "saving" && "جارٍ الحفظ…"}
        </p>
        <div className="export-actions">
          <button type="button" className="btn" disabled={status.kind === "saving"} onClick={() => void save()}>
            حفظ…
          </button>
          <button type="button" className="btn secondary" onClick={onClose}>
            إغلاق
          </button>
        </div>
      </div>
    </div>
  );
}
