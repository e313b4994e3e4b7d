import { Fragment, useCallback, useEffect, useRef, useState } from "react";
import { printPage, warnFailure } from "../bridge";
import { CALCULATION_METHODS, PRAYER_KEYS, resolveMethodId, type PrayerKey } from "../engine";
import { settingsStore, useStore, type Location } from "../state";
import {
  GREGORIAN_MONTH_NAMES,
  HIJRI_MONTH_NAMES,
  NIGHT_TIME_NAMES,
  PRAYER_NAMES,
  WEEKDAY_NAMES,
  formatClock,
  nightTimes,
  toNumerals,
  zonedCivilDate,
  type Numerals,
} from "../timetable";
import { Icon, Page, type Nav } from "../widgets";
import { ExportSheet } from "./ExportSheet";
import {
  monthContaining,
  monthDays,
  monthHolds,
  monthRows,
  monthTitle,
  otherCalendarSpan,
  placeContext,
  shiftMonth,
  type MonthKind,
  type MonthRef,
  type MonthRow,
} from "./monthTable";
import "./month.css";

const MADHAB_NAMES = { shafi: "الجمهور", hanafi: "الحنفي" } as const;
const NIGHT_KEYS = ["duha", "middle", "lastThird"] as const;

/** Short column heads: the names fit a narrow window. */
const COLUMN_NAMES: Record<PrayerKey, string> = { ...PRAYER_NAMES };

/** A clock text with its ص/م mark in its own smaller span. */
function ClockCell({ text }: { text: string }) {
  const space = text.indexOf(" ");
  if (space < 0) return <>{text}</>;
  return (
    <>
      {text.slice(0, space)}
      <span className="ampm">{text.slice(space + 1)}</span>
    </>
  );
}

/** The day of the shown month's calendar, and the full date in the other calendar. */
function dateCells(row: MonthRow, kind: MonthKind, numerals: Numerals) {
  const civil = `${toNumerals(row.date.day, numerals)} ${GREGORIAN_MONTH_NAMES[row.date.month - 1]}`;
  const hijri = row.hijri ? `${toNumerals(row.hijri.day, numerals)} ${HIJRI_MONTH_NAMES[row.hijri.month - 1]}` : "—";
  if (kind === "civil") return { main: toNumerals(row.date.day, numerals), other: hijri };
  return { main: row.hijri ? toNumerals(row.hijri.day, numerals) : "—", other: civil };
}

/** Whether a key press belongs to a control that uses the arrows itself. */
function ownsArrows(target: EventTarget | null): boolean {
  return (
    target instanceof HTMLElement && (target.isContentEditable || /^(INPUT|SELECT|TEXTAREA)$/.test(target.tagName))
  );
}

export function MonthScreen({ nav }: { nav: Nav }) {
  const settings = useStore(settingsStore);
  const { location, calc, hijriAdjustment, numerals, clock, night } = settings;
  const place: Location | null = location;
  const today = zonedCivilDate(Date.now(), place?.timeZone);
  const [kind, setKind] = useState<MonthKind>("civil");
  const thisMonth = monthContaining(today, kind, hijriAdjustment) ?? {
    kind: "civil" as const,
    year: today.year,
    month: today.month,
  };
  const [shown, setShown] = useState<MonthRef>(thisMonth);
  const ref = shown.kind === kind ? shown : thisMonth;

  const rows = place ? monthRows(ref, placeContext(place, calc, hijriAdjustment), today) : null;
  const canGo = (delta: number) => monthDays(shiftMonth(ref, delta), hijriAdjustment) !== null;
  const go = (delta: number) => {
    if (canGo(delta)) setShown(shiftMonth(ref, delta));
  };
  const goHome = () => setShown(thisMonth);
  const switchKind = (next: MonthKind) => {
    if (next === kind) return;
    // the new month holds today when today is shown, else the shown month's first day
    const days = monthDays(ref, hijriAdjustment);
    const anchor =
      days && !days.some((d) => d.year === today.year && d.month === today.month && d.day === today.day)
        ? days[0]
        : today;
    const target = monthContaining(anchor, next, hijriAdjustment);
    if (!target) return;
    setKind(next);
    setShown(target);
  };

  const [exporting, setExporting] = useState(false);
  const closeExport = useCallback(() => setExporting(false), []);

  // Arrows move in reading direction: in a right-to-left page the left arrow goes forward.
  const keys = useRef({ go, goHome, exporting });
  keys.current = { go, goHome, exporting };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.altKey || e.ctrlKey || e.metaKey || ownsArrows(e.target) || keys.current.exporting) return;
      const rtl = document.documentElement.dir === "rtl";
      if (e.key === "ArrowLeft" || e.key === "ArrowRight") {
        const forward = (e.key === "ArrowLeft") === rtl;
        keys.current.go(forward ? 1 : -1);
        e.preventDefault();
      } else if (e.key === "Home") {
        keys.current.goHome();
        e.preventDefault();
      }
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, []);

  // The table opens at today's row.
  const todayRow = useRef<HTMLTableRowElement>(null);
  const showsToday = monthHolds(ref, today, hijriAdjustment);
  useEffect(() => {
    if (showsToday) todayRow.current?.scrollIntoView?.({ block: "center" });
  }, [showsToday, ref.kind, ref.year, ref.month]);

  const display = { timeZone: place?.timeZone, numerals, clock };
  const title = monthTitle(ref, numerals);
  const methodName = place ? CALCULATION_METHODS[resolveMethodId(calc, place.country)].name : "";
  const span = rows ? otherCalendarSpan(rows, kind, numerals) : "";

  const actions = rows && (
    <>
      <button type="button" className="month-action" onClick={() => void printPage().catch(warnFailure("printing"))}>
        <Icon name="print" size={17} />
        <span>طباعة</span>
      </button>
      <button type="button" className="month-action" onClick={() => setExporting(true)}>
        <Icon name="export" size={17} />
        <span>تصدير</span>
      </button>
    </>
  );

  return (
    <Page title="جدول الشهر" onBack={nav.back} className="month-page" actions={actions}>
      <div className="month-head">
        {place ? (
          <div className="month-place">
            <span className="month-city">{place.name}</span>
            <span className="month-method">
              {methodName} · العصر: {MADHAB_NAMES[calc.madhab]}
            </span>
          </div>
        ) : null}
        <div className="month-kind" role="radiogroup" aria-label="نوع الشهر">
          {(["civil", "hijri"] as const).map((k) => (
            <button
              key={k}
              type="button"
              role="radio"
              aria-checked={kind === k}
              className={kind === k ? "on" : undefined}
              onClick={() => switchKind(k)}
            >
              {k === "civil" ? "ميلادي" : "هجري"}
            </button>
          ))}
        </div>
        <div className="month-nav">
          <button
            type="button"
            className="icon-btn month-prev"
            aria-label="الشهر السابق"
            title="الشهر السابق"
            disabled={!canGo(-1)}
            onClick={() => go(-1)}
          >
            <Icon name="chevron" size={18} />
          </button>
          <div className="month-titles">
            <h2 className="month-title">{title}</h2>
            {span && <span className="month-span">{span}</span>}
          </div>
          <button
            type="button"
            className="icon-btn month-next"
            aria-label="الشهر التالي"
            title="الشهر التالي"
            disabled={!canGo(1)}
            onClick={() => go(1)}
          >
            <Icon name="chevron" size={18} className="flip" />
          </button>
        </div>
        {!showsToday && (
          <button type="button" className="month-home" onClick={goHome}>
            العودة إلى الشهر الحالي
          </button>
        )}
      </div>
      {!place ? (
        <div className="month-empty">اختر مدينتك أولاً لتظهر مواقيت الشهر.</div>
      ) : !rows ? (
        <div className="month-empty">هذا الشهر خارج نطاق التقويم.</div>
      ) : (
        <table className="month-table">
          <thead>
            <tr>
              <th scope="col" className="day-col">
                اليوم
              </th>
              {PRAYER_KEYS.map((k) => (
                <th key={k} scope="col" className={k === "sunrise" ? "dim" : undefined}>
                  {COLUMN_NAMES[k]}
                </th>
              ))}
              {night.show &&
                NIGHT_KEYS.map((k) => (
                  <th key={k} scope="col" className="print-only dim">
                    {NIGHT_TIME_NAMES[k]}
                  </th>
                ))}
            </tr>
          </thead>
          <tbody>
            {rows.map((row) => {
              const { main, other } = dateCells(row, kind, numerals);
              const classes = [row.today && "today", row.friday && "friday", row.ramadan && "ramadan"].filter(Boolean);
              const nightLine = night.show ? nightTimes(row.times, row.nextFajr, night.duhaMinutes) : null;
              return (
                <Fragment key={`${row.date.year}-${row.date.month}-${row.date.day}`}>
                  <tr
                    ref={row.today ? todayRow : undefined}
                    className={classes.join(" ") || undefined}
                    aria-current={row.today ? "date" : undefined}
                    data-date={`${row.date.year}-${String(row.date.month).padStart(2, "0")}-${String(row.date.day).padStart(2, "0")}`}
                  >
                    <th scope="row" className="day-col">
                      <span className="date-line">
                        <span className="date-main">{main}</span>{" "}
                        <span className="weekday">{WEEKDAY_NAMES[row.weekday]}</span>
                      </span>
                      <span className="date-other">{other}</span>
                    </th>
                    {PRAYER_KEYS.map((k) => (
                      <td key={k} data-event={k} className={k === "sunrise" ? "dim" : undefined}>
                        {Number.isFinite(row.times[k]) ? <ClockCell text={formatClock(row.times[k], display)} /> : "—"}
                      </td>
                    ))}
                    {/* on paper the night's times stand in columns of their own */}
                    {nightLine &&
                      NIGHT_KEYS.map((k) => (
                        <td key={k} className="print-only dim">
                          {Number.isFinite(nightLine[k]) ? (
                            <ClockCell text={formatClock(nightLine[k], display)} />
                          ) : (
                            "—"
                          )}
                        </td>
                      ))}
                  </tr>
                  {nightLine && (
                    <tr className={["night-line", ...classes.map((c) => `of-${c}`)].join(" ")}>
                      <td colSpan={7}>
                        {NIGHT_KEYS.map((k, i) => (
                          <Fragment key={k}>
                            {i > 0 && <span className="sep"> · </span>}
                            <span data-event={k}>
                              {NIGHT_TIME_NAMES[k]}{" "}
                              <b>{Number.isFinite(nightLine[k]) ? formatClock(nightLine[k], display) : "—"}</b>
                            </span>
                          </Fragment>
                        ))}
                      </td>
                    </tr>
                  )}
                </Fragment>
              );
            })}
          </tbody>
        </table>
      )}
      {exporting && place && (
        <ExportSheet
          place={place}
          calc={calc}
          hijriAdjustment={hijriAdjustment}
          numerals={numerals}
          shown={ref}
          today={today}
          onClose={closeExport}
        />
      )}
      {rows && (
        <div className="month-legend" aria-hidden="true">
          <span className="key today">اليوم</span>
          <span className="key friday">الجمعة</span>
          <span className="key ramadan">رمضان</span>
        </div>
      )}
    </Page>
  );
}
