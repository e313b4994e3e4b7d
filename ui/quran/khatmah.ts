// A khatmah plan: the pages from a start page to the end of the mushaf, spread over days.
import { daysFromCivil } from "../dates";
import { KHATMAH_HISTORY, KHATMAH_MAX_DAYS, quranStore, type KhatmahPlan, type QuranState, type Store } from "../state";
import { zonedCivilDate } from "../timetable";
import { PAGE_COUNT, pageOf, pageStart } from "./mushaf";
import { TOTAL_AYAHS, ayahAt, ayahIndex, type AyahRef } from "./surahs";

/** Reading further ahead than this many pages from the plan's place is other reading, not the plan. */
export const KHATMAH_REACH = 20;

/** The place's day number (days since 1970-01-01 in its time zone) at an instant. */
export function dayNumber(now: number, timeZone: string | null | undefined): number {
  return daysFromCivil(zonedCivilDate(now, timeZone));
}

export interface KhatmahStart {
  startPage: number;
  /** Days to finish in; or, with `pagesPerDay`, computed from it. */
  days?: number;
  pagesPerDay?: number;
  reminder: number | null;
}

/** Pages from a start page to the end of the mushaf. */
export const pagesFrom = (startPage: number) => PAGE_COUNT - startPage + 1;

/** The days a plan takes: as asked, or enough days for the pages a day; null when out of range. */
export function planDays(start: KhatmahStart): number | null {
  const days = start.pagesPerDay !== undefined ? Math.ceil(pagesFrom(start.startPage) / start.pagesPerDay) : start.days;
  if (days === undefined || !Number.isInteger(days) || days < 1 || days > KHATMAH_MAX_DAYS) return null;
  return days;
}

export function startKhatmah(start: KhatmahStart, today: number, store: Store<QuranState> = quranStore): boolean {
  const days = planDays(start);
  if (days === null || !Number.isInteger(start.startPage) || start.startPage < 1 || start.startPage > PAGE_COUNT) {
    return false;
  }
  const readThrough = start.startPage - 1;
  store.set({
    khatmah: {
      startPage: start.startPage,
      days,
      startDay: today,
      readThrough,
      dayStart: { day: today, readThrough },
      reminder: start.reminder,
    },
  });
  return true;
}

export function setKhatmahReminder(reminder: number | null, store: Store<QuranState> = quranStore): void {
  store.set(({ khatmah }) => ({ khatmah: khatmah && { ...khatmah, reminder } }));
}

export function endKhatmah(store: Store<QuranState> = quranStore): void {
  store.set({ khatmah: null });
}

export interface KhatmahPortion {
  /** The day of the plan, from 1; past `days` when the plan is late. */
  day: number;
  fromPage: number;
  toPage: number;
  from: AyahRef;
  to: AyahRef;
  /** Whether the portion has been read. */
  done: boolean;
  /** Where reading goes on: the first ayah not yet read, within the portion or after it. */
  next: AyahRef;
}

/** The last ayah of a page. */
function pageEnd(page: number): AyahRef {
  return page >= PAGE_COUNT ? ayahAt(TOTAL_AYAHS - 1) : ayahAt(ayahIndex(pageStart(page + 1)) - 1);
}

/**
 * Today's portion: what was left when the day began, spread over the days left (at least
 * today), so a missed day spreads over the rest of the plan.
 */
export function todayPortion(plan: KhatmahPlan, today: number): KhatmahPortion {
  const base = plan.dayStart.day === today ? plan.dayStart.readThrough : plan.readThrough;
  const day = today - plan.startDay + 1;
  const daysLeft = Math.max(1, plan.days - day + 1);
  const size = Math.max(1, Math.ceil((PAGE_COUNT - base) / daysLeft));
  const fromPage = Math.min(PAGE_COUNT, base + 1);
  const toPage = Math.min(PAGE_COUNT, base + size);
  return {
    day,
    fromPage,
    toPage,
    from: pageStart(fromPage),
    to: pageEnd(toPage),
    done: plan.readThrough >= toPage,
    next: pageStart(Math.min(PAGE_COUNT, plan.readThrough + 1)),
  };
}

/** Pages read and pages in all. */
export function khatmahProgress(plan: KhatmahPlan): { read: number; total: number } {
  return { read: plan.readThrough - plan.startPage + 1, total: pagesFrom(plan.startPage) };
}

/**
 * Moves the plan with the reader's position: the pages before it are read, and its own page
 * when the position is the page's last ayah. Positions behind the plan, or far ahead of it,
 * leave it. The plan read to its end goes to the history.
 */
export function recordKhatmahReading(ref: AyahRef, today: number, store: Store<QuranState> = quranStore): void {
  const { khatmah: plan, khatmahHistory } = store.get();
  if (!plan) return;
  const page = pageOf(ref);
  const last = pageEnd(page);
  const through = last.surah === ref.surah && last.ayah === ref.ayah ? page : page - 1;
  // The day's portion is fixed by the progress when the day's reading began.
  const dayStart = plan.dayStart.day === today ? plan.dayStart : { day: today, readThrough: plan.readThrough };
  const moves = through > plan.readThrough && page <= plan.readThrough + 1 + KHATMAH_REACH;
  if (!moves) {
    if (dayStart !== plan.dayStart) store.set({ khatmah: { ...plan, dayStart } });
    return;
  }
  if (through >= PAGE_COUNT) {
    const finished = { startPage: plan.startPage, days: plan.days, startDay: plan.startDay, finishedDay: today };
    store.set({ khatmah: null, khatmahHistory: [finished, ...khatmahHistory].slice(0, KHATMAH_HISTORY) });
    return;
  }
  store.set({ khatmah: { ...plan, readThrough: through, dayStart } });
}
