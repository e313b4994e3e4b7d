// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { azkarStore, settingsStore } from "../state";
import { AdhkarTab } from "./AdhkarTab";
import { adhkarViewStore } from "./view";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: ReturnType<typeof createRoot>;
beforeAll(async () => {
  const el = document.createElement("div");
  document.body.append(el);
  root = createRoot(el);
  await act(() => root.render(<AdhkarTab />));
});
afterAll(() => act(() => root.unmount()));
beforeEach(async () => {
  vi.spyOn(window, "confirm").mockReturnValue(true);
  await act(() => {
    azkarStore.set({ fontSize: 24, progress: {} });
    settingsStore.set({ numerals: "arab" });
    adhkarViewStore.set({ open: null });
  });
});

const $ = (selector: string) => document.querySelector<HTMLElement>(selector);
const card = (id: string) => $(`[data-zikr="${id}"]`)!;
const counter = (id: string) => card(id).querySelector(".zikr-counter")!;
const headButton = (label: string) => $(`.page-head button[aria-label="${label}"]`)!;
const click = (el: HTMLElement, times = 1) =>
  act(async () => {
    for (let i = 0; i < times; i++) el.click();
  });
const press = (el: HTMLElement, key: string) =>
  act(() => void el.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true })));

async function openCollection(title: string) {
  const row = [...document.querySelectorAll<HTMLElement>(".adhkar-list button.row")].find((r) =>
    r.textContent!.includes(title),
  );
  await click(row!);
  expect($(".page-head h1")!.textContent).toBe(title);
}
async function back() {
  await click($(".back-btn")!);
}

describe("adhkar list", () => {
  it("lists the four collections with their entry counts in the chosen numerals, and the hint", async () => {
    const rows = [...document.querySelectorAll(".adhkar-list button.row")].map((r) => r.textContent);
    expect(rows).toEqual([
      "أذكار بعد الصلاةبعد السلام من الصلاة المفروضة١٣ ذكراً",
      "أذكار الصباحمن بعد الفجر إلى طلوع الشمس٢٥ ذكراً",
      "أذكار المساءمن بعد العصر إلى غروب الشمس٢٣ ذكراً",
      "أذكار النومعند النوم١٣ ذكراً",
    ]);
    expect($(".adhkar-list .hint")!.textContent).toBe(
      "النصوص من كتب السنة مع رقم الحديث تحت كل ذكر (المرجع: حصن المسلم ومصادره).",
    );
  });
});

describe("counting", () => {
  it("takes exactly 100 taps for an entry of 100; the 101st changes nothing", async () => {
    await openCollection("أذكار الصباح");
    await click(card("tahlil-100"), 99);
    expect(counter("tahlil-100").textContent).toBe("١");
    expect(card("tahlil-100").classList.contains("done")).toBe(false);
    await click(card("tahlil-100"));
    expect(card("tahlil-100").classList.contains("done")).toBe(true);
    expect(counter("tahlil-100").querySelector('[data-icon="check"]')).not.toBeNull();
    await click(card("tahlil-100"));
    expect(azkarStore.get().progress.morning.done).toEqual({ "tahlil-100": 100 });
  });

  it("counts one with Space or Enter on the focused card", async () => {
    await openCollection("أذكار المساء");
    await press(card("kalimat-tammat"), " ");
    await press(card("kalimat-tammat"), "Enter");
    await press(card("kalimat-tammat"), "a");
    expect(counter("kalimat-tammat").textContent).toBe("١");
  });

  it("keeps counts per collection: kursi read in the morning is still open in the evening and at sleep", async () => {
    await openCollection("أذكار الصباح");
    await click(card("kursi"));
    expect(card("kursi").classList.contains("done")).toBe(true);
    for (const title of ["أذكار المساء", "أذكار النوم"]) {
      await back();
      await openCollection(title);
      expect(card("kursi").classList.contains("done")).toBe(false);
      expect(counter("kursi").textContent).toBe("١");
    }
  });

  it("resets only the open collection", async () => {
    await openCollection("أذكار المساء");
    await click(card("hasbiyallah"), 3);
    await back();
    await openCollection("أذكار الصباح");
    await click(card("hasbiyallah"), 2);
    await click(headButton("البدء من جديد"));
    expect(counter("hasbiyallah").textContent).toBe("٧");
    await back();
    await openCollection("أذكار المساء");
    expect(counter("hasbiyallah").textContent).toBe("٤");
  });
});

describe("progress", () => {
  it.each([
    ["arab", "١٣ / ١٣", "٠ / ١٣"],
    ["latn", "13 / 13", "0 / 13"],
  ] as const)(
    "all after-prayer entries finished fills the bar and closes (%s); a reset starts over",
    async (numerals, full, empty) => {
      await act(() => settingsStore.set({ numerals }));
      await openCollection("أذكار بعد الصلاة");
      expect($(".adhkar-closing")).toBeNull();
      for (const el of document.querySelectorAll<HTMLElement>(".zikr-card")) {
        const count = Number(
          el.querySelector(".zikr-counter")!.textContent!.replace(/[٠-٩]/g, (d) => String(d.charCodeAt(0) - 0x660)),
        );
        await click(el, count);
      }
      expect($(".adhkar-count")!.textContent).toBe(full);
      expect($(".adhkar-fill")!.style.width).toBe("100%");
      expect($(".adhkar-closing")!.textContent).toBe("تقبّل الله منك ✓");
      await click(headButton("البدء من جديد"));
      expect($(".adhkar-count")!.textContent).toBe(empty);
      expect($(".adhkar-fill")!.style.width).toBe("0%");
      expect($(".adhkar-closing")).toBeNull();
    },
  );
});

describe("text size", () => {
  it.each([
    [36, "تكبير الخط", 36],
    [34, "تكبير الخط", 36],
    [16, "تصغير الخط", 16],
    [24, "تصغير الخط", 22],
  ])("%i with %s gives %i, in every collection", async (start, label, expected) => {
    await act(() => azkarStore.set({ fontSize: start }));
    await openCollection("أذكار النوم");
    await click(headButton(label));
    expect(azkarStore.get().fontSize).toBe(expected);
    expect(card("bismika").querySelector<HTMLElement>(".zikr-text")!.style.fontSize).toBe(`${expected}px`);
    await back();
    await openCollection("أذكار الصباح");
    expect(card("asbahna").querySelector<HTMLElement>(".zikr-text")!.style.fontSize).toBe(`${expected}px`);
  });
});
