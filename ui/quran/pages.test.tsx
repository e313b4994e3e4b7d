// @vitest-environment jsdom
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { quranStore, recitationPlayerStore, settingsStore } from "../state";
import { QuranText, copyText, quranData } from "./data";
import { QuranHomePage } from "./QuranHomePage";
import { ReaderPage, ayahCopyText } from "./ReaderPage";
import { ayahIndex } from "./surahs";
import { dayNumber } from "./khatmah";
import type { AyahRef } from "./surahs";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const asset = (file: string) => readFileSync(join(__dirname, "../../data/quran", file), "utf8").split("\n");
let root: ReturnType<typeof createRoot>;
let el: HTMLElement;
const texts = (selector: string) => [...el.querySelectorAll(selector)].map((e) => e.textContent);
const click = (node: Element | null) => act(() => (node as HTMLElement).click());
const button = (label: string) =>
  [...el.querySelectorAll("button")].find(
    (b) => b.textContent?.includes(label) || b.getAttribute("aria-label") === label,
  ) ?? null;

/** Types into a field as a user would: React hears the input event. */
function type(field: Element | null, text: string) {
  const input = field as HTMLInputElement;
  act(() => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")?.set?.call(input, text);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}
const submit = (form: Element | null) =>
  act(() => void (form as HTMLFormElement).requestSubmit(form?.querySelector("button[type=submit]") as HTMLElement));

// jsdom lays nothing out; record the reader's scroll requests instead.
const scrolls = vi.fn();
beforeAll(() => {
  HTMLElement.prototype.scrollTo = scrolls as unknown as typeof HTMLElement.prototype.scrollTo;
  // Ayah n is laid out 100 px high at n × 100 px; everything else at the origin.
  HTMLElement.prototype.getBoundingClientRect = function (this: HTMLElement) {
    const n = Number(this.dataset.ayah ?? 0);
    return { top: n * 100, bottom: n * 100 + 100, height: 100, left: 0, right: 300, width: 300 } as DOMRect;
  };
  quranData.state.set({
    data: {
      text: new QuranText(asset("quran-text.txt")),
      search: asset("search-index.txt"),
      spellings: asset("search-spellings.txt"),
    },
  });
  copyText.state.set({ lines: standard });
});
const standard = asset("copy-text.txt");
beforeEach(() => {
  vi.useFakeTimers();
  el = document.createElement("div");
  document.body.append(el);
  root = createRoot(el);
  quranStore.set({ lastRead: null, bookmarks: [], fontSize: 30, followPlayback: true });
  settingsStore.set({ numerals: "arab" });
});
afterEach(() => {
  act(() => root.unmount());
  el.remove();
  vi.useRealTimers();
});

function reader(target: AyahRef, onOpen = vi.fn()) {
  act(() => root.render(<ReaderPage target={target} onOpen={onOpen} onBack={vi.fn()} />));
  return onOpen;
}

describe("reader", () => {
  it("formats copied ayahs with their reference in Arabic-Indic digits", () => {
    expect(ayahCopyText(["بِسمِ اللَّهِ"], "الفاتحة", 1)).toBe("﴿بِسمِ اللَّهِ﴾\n[الفاتحة: ١]");
    expect(ayahCopyText(["x"], "البقرة", 255)).toBe("﴿x﴾\n[البقرة: ٢٥٥]");
    expect(ayahCopyText(["a", "b", "c"], "البقرة", 255)).toBe("﴿a (٢٥٥) b (٢٥٦) c﴾\n[البقرة: ٢٥٥–٢٥٧]");
  });

  it.each([
    [1, 7, false, ["السورة التالية: البقرة"]],
    [2, 286, true, ["السورة التالية: آل عمران", "السورة السابقة: الفاتحة"]],
    [9, 129, false, ["السورة التالية: يونس", "السورة السابقة: الأنفال"]],
    [114, 6, true, ["السورة السابقة: الفلق"]],
  ])("surah %i: %i ayahs, separate basmala %s, buttons %o", (surah, count, basmala, nav) => {
    reader({ surah, ayah: 1 });
    expect(el.querySelectorAll(".ayah")).toHaveLength(count);
    expect(el.querySelectorAll(".basmala")).toHaveLength(basmala ? 1 : 0);
    expect(texts(".surah-nav button")).toEqual(nav);
  });

  it("lights the opened ayah for 2.5 s and records it after 0.8 s at rest", () => {
    reader({ surah: 2, ayah: 255 });
    expect(texts(".ayah.lit").length).toBe(1);
    expect(el.querySelector(".ayah.lit")?.getAttribute("data-ayah")).toBe("255");
    act(() => void vi.advanceTimersByTime(799));
    expect(quranStore.get().lastRead).toBeNull();
    act(() => void vi.advanceTimersByTime(1));
    expect(quranStore.get().lastRead).toMatchObject({ surah: 2, ayah: 255 });
    act(() => void vi.advanceTimersByTime(1700));
    expect(el.querySelector(".ayah.lit")).toBeNull();
    expect(texts(".reader-counter")).toEqual(["الآية ٢٥٥ من ٢٨٦"]);
  });

  it("lights nothing when opened at the first ayah", () => {
    reader({ surah: 2, ayah: 1 });
    expect(el.querySelector(".ayah.lit")).toBeNull();
  });

  it("toggles an ayah's menu and bookmarks from it", () => {
    reader({ surah: 1, ayah: 1 });
    const second = el.querySelector('.ayah[data-ayah="2"]');
    click(second);
    expect(texts(".ayah-menu button")).toEqual([" تشغيل التلاوة من هذه الآية", " إضافة علامة مرجعية", " نسخ الآية"]);
    expect(second?.classList.contains("lit")).toBe(true);
    click(button("إضافة علامة مرجعية"));
    expect(el.querySelector(".ayah-menu")).toBeNull();
    expect(quranStore.get().bookmarks).toMatchObject([{ surah: 1, ayah: 2 }]);
    expect(second?.querySelector(".ayah-mark")).not.toBeNull();
    click(second);
    click(button("إزالة العلامة المرجعية"));
    expect(quranStore.get().bookmarks).toEqual([]);
  });

  it("follows the recitation of its surah; the basmala counts as ayah 1 and lights nothing", () => {
    reader({ surah: 2, ayah: 1 });
    act(() => void vi.advanceTimersByTime(3000));
    scrolls.mockClear();
    act(() => recitationPlayerStore.set({ status: "playing", surah: 2, ayah: 0 }));
    expect(el.querySelector(".ayah.lit")).toBeNull();
    expect(texts(".reader-counter")).toEqual(["الآية ١ من ٢٨٦"]);
    act(() => recitationPlayerStore.set({ ayah: 5 }));
    expect(el.querySelector(".ayah.lit")?.getAttribute("data-ayah")).toBe("5");
    expect(texts(".reader-counter")).toEqual(["الآية ٥ من ٢٨٦"]);
    expect(scrolls).toHaveBeenCalledTimes(1);
    expect(scrolls.mock.calls[0][0]).toMatchObject({ behavior: "smooth" });
    act(() => quranStore.set({ followPlayback: false }));
    act(() => recitationPlayerStore.set({ ayah: 6 }));
    expect(el.querySelector(".ayah.lit")?.getAttribute("data-ayah")).toBe("6");
    expect(scrolls).toHaveBeenCalledTimes(1);
    act(() => recitationPlayerStore.set({ surah: 3 }));
    expect(el.querySelector(".ayah.lit")).toBeNull();
    act(() => recitationPlayerStore.set({ status: "idle", surah: null, ayah: null }));
  });
});

describe("copying", () => {
  const line = (surah: number, ayah: number) => standard[ayahIndex({ surah, ayah })];
  const textOf = (ayah: number) => el.querySelector(`.ayah[data-ayah="${ayah}"] .quran-text`)!.firstChild!;
  /** Selects from `start` characters into one ayah's text to `end` characters into another's, and copies. */
  function copySelection(from: [number, number], to: [number, number]) {
    const range = document.createRange();
    range.setStart(textOf(from[0]), from[1]);
    range.setEnd(textOf(to[0]), to[1]);
    const selection = window.getSelection()!;
    selection.removeAllRanges();
    selection.addRange(range);
    const setData = vi.fn();
    const event = Object.assign(new Event("copy", { bubbles: true, cancelable: true }), { clipboardData: { setData } });
    act(() => void textOf(from[0]).parentElement!.dispatchEvent(event));
    return { rewritten: event.defaultPrevented, setData };
  }

  it("gives «نسخ الآية» the standard text with its reference", async () => {
    const writeText = vi.fn(() => Promise.resolve());
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    reader({ surah: 2, ayah: 255 });
    click(el.querySelector('.ayah[data-ayah="255"]'));
    click(button("نسخ الآية"));
    await act(async () => {});
    expect(writeText).toHaveBeenCalledWith(`﴿${line(2, 255)}﴾\n[البقرة: ٢٥٥]`);
  });

  it("rewrites a selection over several ayahs as their standard text and reference", () => {
    reader({ surah: 2, ayah: 1 });
    const { rewritten, setData } = copySelection([3, 5], [5, 2]);
    expect(rewritten).toBe(true);
    expect(setData).toHaveBeenCalledWith(
      "text/plain",
      `﴿${line(2, 3)} (٣) ${line(2, 4)} (٤) ${line(2, 5)}﴾\n[البقرة: ٣–٥]`,
    );
  });

  it("rewrites one whole ayah, and leaves a few selected words as they are", () => {
    reader({ surah: 1, ayah: 1 });
    const whole = textOf(2).textContent!.length;
    expect(copySelection([2, 0], [2, whole])).toMatchObject({ rewritten: true });
    const words = copySelection([2, 0], [2, 8]);
    expect(words.rewritten).toBe(false);
    expect(words.setData).not.toHaveBeenCalled();
  });
});

describe("reader head and jump sheet", () => {
  it.each([
    [1, 1, "الجزء ١ · الحزب ١ · ص ١"],
    [2, 255, "الجزء ٣ · الحزب ٥ · ص ٤٢"],
    [15, 49, "الجزء ١٤ · ربع الحزب ٢٧ · ص ٢٦٤"],
    [114, 6, "الجزء ٣٠ · ثلاثة أرباع الحزب ٦٠ · ص ٦٠٤"],
  ])("at %i:%i shows «%s»", (surah, ayah, place) => {
    reader({ surah, ayah });
    expect(texts(".place-label")).toEqual([place]);
  });

  it("follows the numerals setting", () => {
    settingsStore.set({ numerals: "latn" });
    reader({ surah: 2, ayah: 255 });
    expect(texts(".place-label")).toEqual(["الجزء 3 · الحزب 5 · ص 42"]);
  });

  const rows = () => [...el.querySelectorAll(".jump-row")];
  it.each([
    [0, "٢:٢٥٥", { surah: 2, ayah: 255 }],
    [0, "الكهف 10", { surah: 18, ayah: 10 }],
    [0, "يس", { surah: 36, ayah: 1 }],
    [1, "٤٢", { surah: 2, ayah: 253 }],
    [1, "604", { surah: 112, ayah: 1 }],
    [2, "30", { surah: 78, ayah: 1 }],
    [2, "١٦", { surah: 18, ayah: 75 }],
  ])("jumps from row %i with «%s» to %o and closes", (row, text, target) => {
    const onOpen = reader({ surah: 1, ayah: 1 });
    click(button("انتقال"));
    expect(el.querySelector('[role="dialog"]')?.getAttribute("aria-label")).toBe("انتقال");
    expect(texts(".jump-row .row-label > span:first-child")).toEqual(["إلى آية", "إلى صفحة", "إلى جزء"]);
    type(rows()[row].querySelector("input"), text);
    submit(rows()[row]);
    expect(onOpen).toHaveBeenCalledWith(target);
    expect(el.querySelector(".jump-sheet")).toBeNull();
  });

  it.each([
    [0, "2:287", "لا توجد آية بهذا الرقم"],
    [0, "بقرة", "لا توجد آية بهذا الرقم"],
    [1, "605", "الصفحات من ١ إلى ٦٠٤"],
    [1, "0", "الصفحات من ١ إلى ٦٠٤"],
    [2, "31", "الأجزاء من ١ إلى ٣٠"],
    [2, "ص", "الأجزاء من ١ إلى ٣٠"],
  ])("row %i refuses «%s»: %s", (row, text, error) => {
    const onOpen = reader({ surah: 1, ayah: 1 });
    click(button("انتقال"));
    type(rows()[row].querySelector("input"), text);
    submit(rows()[row]);
    expect(onOpen).not.toHaveBeenCalled();
    expect(texts(".jump-error")).toEqual([error]);
    // typing again clears the complaint
    type(rows()[row].querySelector("input"), "1");
    expect(texts(".jump-error")).toEqual([]);
  });

  it("closes on Escape without leaving the reader", () => {
    const onBack = vi.fn();
    act(() => root.render(<ReaderPage target={{ surah: 1, ayah: 1 }} onOpen={vi.fn()} onBack={onBack} />));
    click(button("انتقال"));
    const field = el.querySelector(".jump-row input") as HTMLInputElement;
    expect(document.activeElement).toBe(field);
    act(() => void field.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })));
    expect(el.querySelector(".jump-sheet")).toBeNull();
    expect(onBack).not.toHaveBeenCalled();
  });
});

describe("khatmah card", () => {
  const today = () => dayNumber(Date.now(), null);
  const home = (onOpen = vi.fn()) => {
    act(() => root.render(<QuranHomePage onOpen={onOpen} />));
    return onOpen;
  };

  it("starts a plan from the sheet and shows today's portion, by page and by ayah", () => {
    quranStore.set({ khatmah: null, khatmahHistory: [] });
    const onOpen = home();
    click(el.querySelector(".khatmah-new"));
    expect(el.querySelector('[role="dialog"]')?.getAttribute("aria-label")).toBe("ختمة جديدة");
    expect(texts(".khatmah-summary")).toEqual(["٦٠٤ صفحات في ٣٠ يوماً، نحو ٢١ صفحة كل يوم"]);
    click(button("صفحات في اليوم"));
    type(el.querySelector(".khatmah-field input"), "20");
    expect(texts(".khatmah-summary")).toEqual(["٦٠٤ صفحات في ٣١ يوماً، نحو ٢٠ صفحة كل يوم"]);
    click(el.querySelector(".khatmah-reminder input[type=checkbox]"));
    submit(el.querySelector(".khatmah-sheet form"));
    expect(el.querySelector(".khatmah-sheet")).toBeNull();
    expect(quranStore.get().khatmah).toMatchObject({ startPage: 1, days: 31, readThrough: 0, reminder: 1200 });
    expect(texts(".khatmah-head .small")).toEqual(["اليوم ١ من ٣١"]);
    expect(texts(".khatmah-portion")).toEqual(["ورد اليوم: من ص ١ إلى ص ٢٠"]);
    expect(texts(".khatmah-ayahs")).toEqual(["من الفاتحة ١ إلى البقرة ١٣٤"]);
    expect(texts(".khatmah-progress")).toEqual(["قرأت ٠ من ٦٠٤ صفحات (٠٪)"]);
    click(button("اقرأ ورد اليوم"));
    expect(onOpen).toHaveBeenCalledWith({ surah: 1, ayah: 1 });
  });

  it.each([
    ["٠", "عدد الأيام من ١ إلى ١٠٠٠"],
    ["أسبوع", "عدد الأيام من ١ إلى ١٠٠٠"],
  ])("refuses %s days and keeps the sheet open", (days, error) => {
    quranStore.set({ khatmah: null });
    home();
    click(el.querySelector(".khatmah-new"));
    type(el.querySelector(".khatmah-field input"), days);
    submit(el.querySelector(".khatmah-sheet form"));
    expect(texts(".khatmah-summary")).toEqual([error]);
    expect(quranStore.get().khatmah).toBeNull();
  });

  it("marks the day's portion done, offers to read on, and keeps finished plans", () => {
    const day = today();
    quranStore.set({
      khatmah: {
        startPage: 1,
        days: 30,
        startDay: day - 1,
        readThrough: 45,
        dayStart: { day, readThrough: 21 },
        reminder: null,
      },
      khatmahHistory: [{ startPage: 1, days: 30, startDay: 19_000, finishedDay: 19_029 }],
    });
    const onOpen = home();
    expect(texts(".khatmah-portion")).toEqual(["ورد اليوم: من ص ٢٢ إلى ص ٤٢"]);
    expect(texts(".khatmah-done")).toEqual([" أتممت ورد اليوم"]);
    click(button("تابع القراءة"));
    expect(onOpen).toHaveBeenCalledWith({ surah: 2, ayah: 270 }); // page 46
    expect(texts(".khatmah-past")).toEqual(["من ص ١ · بدأت ٨/١/٢٠٢٢ · تمّت ٦/٢/٢٠٢٢ (٣٠ يوماً)"]);
    click(button("إعدادات الختمة"));
    click(button("إنهاء الختمة دون إتمامها"));
    expect(quranStore.get().khatmah).toBeNull();
    expect(el.querySelector(".khatmah-new")).not.toBeNull();
  });

  it("shows the next day's portion after midnight on a page left open", () => {
    vi.setSystemTime(new Date(2026, 11, 16, 23, 59, 30));
    const day = today();
    quranStore.set({
      khatmah: {
        startPage: 1,
        days: 30,
        startDay: day,
        readThrough: 21,
        dayStart: { day, readThrough: 0 },
        reminder: null,
      },
    });
    home();
    expect(texts(".khatmah-portion")).toEqual(["ورد اليوم: من ص ١ إلى ص ٢١"]);
    act(() => void vi.advanceTimersByTime(60_000));
    expect(texts(".khatmah-head .small")).toEqual(["اليوم ٢ من ٣٠"]);
    expect(texts(".khatmah-portion")).toEqual(["ورد اليوم: من ص ٢٢ إلى ص ٤٢"]);
  });

  it("moves with the reader's position after it rests", () => {
    quranStore.set({
      khatmah: {
        startPage: 1,
        days: 30,
        startDay: today(),
        readThrough: 0,
        dayStart: { day: today(), readThrough: 0 },
        reminder: null,
      },
    });
    reader({ surah: 2, ayah: 100 });
    act(() => void vi.advanceTimersByTime(800));
    expect(quranStore.get().khatmah?.readThrough).toBe(14);
  });
});

describe("home page", () => {
  it("shows four bookmarks and the link to the rest from the fifth", () => {
    quranStore.set({
      bookmarks: [1, 2, 3, 4, 5].map((ayah) => ({ surah: 2, ayah, at: ayah })),
      lastRead: { surah: 2, ayah: 255, at: 1 },
    });
    const onOpen = vi.fn();
    act(() => root.render(<QuranHomePage onOpen={onOpen} />));
    expect(texts(".continue-card .small")).toEqual(["سورة البقرة · الآية ٢٥٥"]);
    expect(el.querySelectorAll(".bookmark-row")).toHaveLength(4);
    click(button("عرض الكل"));
    expect(el.querySelectorAll(".bookmark-row")).toHaveLength(5);
    click(button("عرض أقل"));
    expect(el.querySelectorAll(".bookmark-row")).toHaveLength(4);
    click(el.querySelector('.bookmark-row [aria-label="حذف العلامة"]'));
    expect(quranStore.get().bookmarks).toHaveLength(4);
    expect(button("عرض الكل")).toBeNull();
    expect(onOpen).not.toHaveBeenCalled();
  });

  it("lists 114 surahs or 30 juz, and opens where a row points", () => {
    const onOpen = vi.fn();
    act(() => root.render(<QuranHomePage onOpen={onOpen} />));
    expect(texts(".muted-box")).toEqual(["ابدأ القراءة من أي سورة، وسيُحفظ موضعك تلقائياً لتكمل منه لاحقاً."]);
    expect(el.querySelectorAll(".quran-row[data-surah]")).toHaveLength(114);
    const row = (n: number) => el.querySelector(`[data-surah="${n}"] .row-label`)?.textContent;
    // the count agrees with its noun
    expect([1, 2, 14, 62, 103].map(row)).toEqual([
      "الفاتحةمكية · ٧ آيات",
      "البقرةمدنية · ٢٨٦ آية",
      "إبراهيممكية · ٥٢ آية",
      "الجمعةمدنية · ١١ آية",
      "العصرمكية · ٣ آيات",
    ]);
    click(el.querySelector('[data-surah="2"]'));
    expect(onOpen).toHaveBeenLastCalledWith({ surah: 2, ayah: 1 });
    click(button("الأجزاء"));
    expect(el.querySelectorAll(".quran-row[data-juz]")).toHaveLength(30);
    expect(el.querySelector('[data-juz="3"] .small')?.textContent).toBe("يبدأ من البقرة · الآية ٢٥٣");
    click(el.querySelector('[data-juz="3"]'));
    expect(onOpen).toHaveBeenLastCalledWith(expect.objectContaining({ surah: 2, ayah: 253 }));
  });
});
