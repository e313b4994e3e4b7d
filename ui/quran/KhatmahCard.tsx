import { useEffect, useState, type FormEvent, type KeyboardEvent, type ReactNode } from "react";
import { civilFromDays } from "../dates";
import { KHATMAH_MAX_DAYS, quranStore, settingsStore, useStore, type KhatmahPlan } from "../state";
import { toNumerals, zoneOffsetMs } from "../timetable";
import { Icon } from "../widgets/Icon";
import { NOUNS, countPhrase } from "../widgets/countPhrase";
import {
  dayNumber,
  endKhatmah,
  khatmahProgress,
  pagesFrom,
  planDays,
  setKhatmahReminder,
  startKhatmah,
  todayPortion,
} from "./khatmah";
import { PAGE_COUNT } from "./mushaf";
import { normalizeSearchText } from "./search";
import { surahInfo, type AyahRef } from "./surahs";

const DEFAULT_REMINDER = 20 * 60;

/** "HH:MM" of minutes after midnight, for a time field. */
const clockText = (minutes: number) =>
  `${String(Math.floor(minutes / 60)).padStart(2, "0")}:${String(minutes % 60).padStart(2, "0")}`;

function clockMinutes(text: string): number | null {
  const m = /^(\d{2}):(\d{2})$/.exec(text);
  return m && Number(m[1]) < 24 && Number(m[2]) < 60 ? Number(m[1]) * 60 + Number(m[2]) : null;
}

function typedWhole(text: string): number | null {
  const n = normalizeSearchText(text);
  return /^[0-9]{1,4}$/.test(n) ? Number(n) : null;
}

/** The daily reminder's switch and time. */
function ReminderField({ value, onChange }: { value: number | null; onChange(value: number | null): void }) {
  return (
    <div className="sheet-row khatmah-reminder">
      <label className="row-label follow-row">
        <input
          type="checkbox"
          checked={value !== null}
          onChange={(e) => onChange(e.target.checked ? DEFAULT_REMINDER : null)}
        />{" "}
        تذكير يومي بالورد
      </label>
      {value !== null && (
        <input
          type="time"
          aria-label="وقت التذكير"
          value={clockText(value)}
          onChange={(e) => {
            const minutes = clockMinutes(e.target.value);
            if (minutes !== null) onChange(minutes);
          }}
        />
      )}
    </div>
  );
}

function Sheet({ label, onClose, children }: { label: string; onClose(): void; children: ReactNode }) {
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key !== "Escape") return;
    e.preventDefault();
    onClose();
  };
  return (
    <div className="sheet-backdrop" onClick={onClose} onKeyDown={onKeyDown}>
      <div className="sheet khatmah-sheet" role="dialog" aria-label={label} onClick={(e) => e.stopPropagation()}>
        <b className="sheet-title">{label}</b>
        {children}
      </div>
    </div>
  );
}

/** A new plan: finish in N days, or read M pages a day, from a start page. */
function NewKhatmahSheet({ today, onClose }: { today: number; onClose(): void }) {
  const { numerals } = useStore(settingsStore);
  const num = (n: number) => toNumerals(n, numerals);
  const [by, setBy] = useState<"days" | "pages">("days");
  const [amount, setAmount] = useState(num(30));
  const [startText, setStartText] = useState(num(1));
  const [reminder, setReminder] = useState<number | null>(null);
  const [error, setError] = useState<string | null>(null);

  const startPage = typedWhole(startText);
  const count = typedWhole(amount);
  const validStart = startPage !== null && startPage >= 1 && startPage <= PAGE_COUNT;
  const plan =
    validStart && count !== null
      ? { startPage, reminder, ...(by === "days" ? { days: count } : { pagesPerDay: count }) }
      : null;
  const days = plan && planDays(plan);

  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (!validStart) setError(`صفحة البداية من ${num(1)} إلى ${num(PAGE_COUNT)}`);
    else if (!plan || days === null)
      setError(by === "days" ? `عدد الأيام من ${num(1)} إلى ${num(KHATMAH_MAX_DAYS)}` : "عدد الصفحات غير صالح");
    else if (startKhatmah(plan, today)) onClose();
  };
  return (
    <Sheet label="ختمة جديدة" onClose={onClose}>
      <form onSubmit={submit}>
        <div className="switch" role="tablist">
          <button type="button" role="tab" aria-selected={by === "days"} onClick={() => setBy("days")}>
            عدد الأيام
          </button>
          <button type="button" role="tab" aria-selected={by === "pages"} onClick={() => setBy("pages")}>
            صفحات في اليوم
          </button>
        </div>
        <label className="sheet-row khatmah-field">
          <span className="row-label">{by === "days" ? "أختم في (أيام)" : "أقرأ كل يوم (صفحات)"}</span>
          <input
            type="text"
            inputMode="numeric"
            value={amount}
            autoFocus
            onChange={(e) => {
              setAmount(e.target.value);
              setError(null);
            }}
          />
        </label>
        <label className="sheet-row khatmah-field">
          <span className="row-label">من الصفحة</span>
          <input
            type="text"
            inputMode="numeric"
            value={startText}
            onChange={(e) => {
              setStartText(e.target.value);
              setError(null);
            }}
          />
        </label>
        <ReminderField value={reminder} onChange={setReminder} />
        <p className="small khatmah-summary" role={error ? "alert" : undefined}>
          {error ??
            (plan && days !== null
              ? `${countPhrase(pagesFrom(plan.startPage), NOUNS.page, numerals)} في ${countPhrase(days, NOUNS.day, numerals)}، نحو ${countPhrase(Math.ceil(pagesFrom(plan.startPage) / days), NOUNS.page, numerals)} كل يوم`
              : "")}
        </p>
        <button type="submit" className="btn khatmah-start">
          ابدأ الختمة
        </button>
      </form>
    </Sheet>
  );
}

function PlanSheet({ plan, onClose }: { plan: KhatmahPlan; onClose(): void }) {
  return (
    <Sheet label="إعدادات الختمة" onClose={onClose}>
      <ReminderField value={plan.reminder} onChange={setKhatmahReminder} />
      <button
        type="button"
        className="sheet-row khatmah-end"
        onClick={() => {
          endKhatmah();
          onClose();
        }}
      >
        <Icon name="close" size={18} />
        <span className="row-label">إنهاء الختمة دون إتمامها</span>
      </button>
    </Sheet>
  );
}

/** A day number as a short date, 16/12/2026. */
function dateText(day: number, num: (n: number | string) => string): string {
  const d = civilFromDays(day);
  return num(`${d.day}/${d.month}/${d.year}`);
}

/** The khatmah on the Quran home page: today's portion and the plan's progress, or a new plan. */
export function KhatmahCard({ onOpen }: { onOpen(target: AyahRef): void }) {
  const { khatmah: plan, khatmahHistory } = useStore(quranStore);
  const { numerals, location } = useStore(settingsStore);
  const num = (n: number | string) => toNumerals(n, numerals);
  const [sheet, setSheet] = useState<"new" | "plan" | null>(null);
  const timeZone = location?.timeZone;
  const [today, setToday] = useState(() => dayNumber(Date.now(), timeZone));
  // A new day brings its own portion, also to a page left open over midnight.
  useEffect(() => {
    const now = Date.now();
    setToday(dayNumber(now, timeZone));
    const day = 86_400_000;
    const local = now + zoneOffsetMs(now, timeZone);
    const timer = window.setTimeout(() => setToday(dayNumber(Date.now(), timeZone)), day - (local % day) + 1000);
    return () => window.clearTimeout(timer);
  }, [timeZone, today]);
  const place = (ref: AyahRef) => `${surahInfo(ref.surah).name} ${num(ref.ayah)}`;

  let card;
  if (!plan) {
    card = (
      <button type="button" className="khatmah-card khatmah-new" onClick={() => setSheet("new")}>
        <span className="accent-circle">
          <Icon name="book" size={20} />
        </span>
        <span className="row-label">
          <b>ختمة</b>
          <span className="small">خطّط لختم القرآن في عدد من الأيام، ويُعرض لك ورد كل يوم.</span>
        </span>
        <Icon name="chevron" size={18} />
      </button>
    );
  } else {
    const portion = todayPortion(plan, today);
    const { read, total } = khatmahProgress(plan);
    const percent = Math.floor((100 * read) / total);
    const late = portion.day > plan.days;
    card = (
      <section className="khatmah-card" aria-label="ختمة">
        <div className="khatmah-head">
          <b className="accent">ختمة</b>
          <span className="small">{late ? "انتهت مدة الخطة" : `اليوم ${num(portion.day)} من ${num(plan.days)}`}</span>
          <button type="button" className="icon-btn" aria-label="إعدادات الختمة" onClick={() => setSheet("plan")}>
            <Icon name="settings" size={16} />
          </button>
        </div>
        <p className="khatmah-portion">
          ورد اليوم: من ص {num(portion.fromPage)} إلى ص {num(portion.toPage)}
        </p>
        <p className="small khatmah-ayahs">
          من {place(portion.from)} إلى {place(portion.to)}
        </p>
        <div className="khatmah-bar" role="progressbar" aria-valuenow={percent} aria-valuemin={0} aria-valuemax={100}>
          <span style={{ width: `${percent}%` }} />
        </div>
        <div className="khatmah-foot">
          <span className="small khatmah-progress">
            قرأت {num(read)} من {countPhrase(total, NOUNS.page, numerals)} ({num(percent)}٪)
          </span>
          {portion.done && (
            <span className="small accent khatmah-done">
              <Icon name="check" size={14} /> أتممت ورد اليوم
            </span>
          )}
        </div>
        <button type="button" className="btn khatmah-read" onClick={() => onOpen(portion.next)}>
          {portion.done ? "تابع القراءة" : "اقرأ ورد اليوم"}
        </button>
      </section>
    );
  }

  return (
    <>
      {card}
      {khatmahHistory.length > 0 && (
        <details className="khatmah-history">
          <summary className="small">الختمات السابقة ({num(khatmahHistory.length)})</summary>
          {khatmahHistory.map((h) => (
            <div key={`${h.startDay}-${h.finishedDay}`} className="small khatmah-past">
              من ص {num(h.startPage)} · بدأت {dateText(h.startDay, num)} · تمّت {dateText(h.finishedDay, num)} (
              {countPhrase(h.finishedDay - h.startDay + 1, NOUNS.day, numerals)})
            </div>
          ))}
        </details>
      )}
      {sheet === "new" && <NewKhatmahSheet today={today} onClose={() => setSheet(null)} />}
      {sheet === "plan" && plan && <PlanSheet plan={plan} onClose={() => setSheet(null)} />}
    </>
  );
}
