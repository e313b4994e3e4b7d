// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";
import { FakeAudio, fakeHost, loadRecitation, type FakeHost } from "./testHost";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: ReturnType<typeof createRoot> | null = null;
let el: HTMLElement;

afterEach(() => {
  if (root) act(() => root!.unmount());
  root = null;
  el?.remove();
  delete window.__NORAVEL__;
});

/** The bar for surah 2 at ayah 40, with the page's modules loaded fresh for `host`. */
async function bar(host: FakeHost | null) {
  const mod = await loadRecitation(host);
  const controls = await import("./controls");
  controls.recitationPlayer({ createAudio: () => new FakeAudio() });
  const { PlayerBar } = await import("./PlayerBar");
  const open = vi.fn();
  el = document.createElement("div");
  document.body.append(el);
  root = createRoot(el);
  act(() => root!.render(<PlayerBar surah={2} ayah={40} open={open} />));
  const q = (selector: string) => el.querySelector(selector);
  const status = () => q(".player-info .small")!.textContent;
  const labels = () => [...el.querySelectorAll(".player-bar > button")].map((b) => b.getAttribute("aria-label"));
  const click = async (node: Element | null) => {
    await act(async () => (node as HTMLElement).click());
  };
  return { mod, open, q, status, labels, click };
}

const player = { status: "idle", surah: null, ayah: null, reciterId: null, error: null } as const;

describe("player bar", () => {
  it.each([
    ["nothing going on", {}, "عبر الإنترنت", [null, "تشغيل", "تحميل السورة"]],
    ["a downloaded surah", { downloaded: ["alafasy:2"] }, "محمّلة · تعمل بدون إنترنت", [null, "تشغيل", "تحميل السورة"]],
    [
      "a download at a third",
      { active: { "alafasy:2": { done: 1, total: 3 } } },
      "تحميل السورة ٣٣٪",
      [null, "تشغيل", "تحميل السورة"],
    ],
    [
      "a failed download",
      {
        active: {
          "alafasy:2": { done: 0, total: 3, error: "تعذّر التحميل. تأكد من الاتصال بالإنترنت وحاول مرة أخرى." },
        },
      },
      "تعذّر التحميل. تأكد من الاتصال بالإنترنت وحاول مرة أخرى.",
      [null, "تشغيل", "تحميل السورة"],
    ],
    [
      "this surah loading",
      { player: { status: "loading", surah: 2, ayah: 3 } },
      "جارٍ التحميل…",
      [null, "الآية السابقة", "تشغيل", "الآية التالية", "إيقاف"],
    ],
    [
      "its basmala playing",
      { player: { status: "playing", surah: 2, ayah: 0 } },
      "البسملة",
      [null, "الآية السابقة", "تشغيل", "الآية التالية", "إيقاف"],
    ],
    [
      "ayah 12 paused",
      { player: { status: "paused", surah: 2, ayah: 12 } },
      "الآية ١٢",
      [null, "الآية السابقة", "تشغيل", "الآية التالية", "إيقاف"],
    ],
    [
      "another surah playing",
      { player: { status: "playing", surah: 36, ayah: 4 } },
      "يُتلى الآن: سورة يس · اضغط للانتقال",
      [null, "تشغيل", "إيقاف"],
    ],
    [
      "a playback error in this surah",
      { player: { error: "تعذّر تشغيل التلاوة. تأكد من الاتصال بالإنترنت أو حمّل السورة." }, errorSurah: 2 },
      "تعذّر تشغيل التلاوة. تأكد من الاتصال بالإنترنت أو حمّل السورة.",
      [null, "تشغيل", "تحميل السورة"],
    ],
    [
      "a playback error in another surah",
      { player: { error: "تعذّر تشغيل التلاوة. تأكد من الاتصال بالإنترنت أو حمّل السورة." }, errorSurah: 36 },
      "عبر الإنترنت",
      [null, "تشغيل", "تحميل السورة"],
    ],
    [
      "a passed-over ayah while this surah plays",
      { player: { status: "playing", surah: 2, ayah: 6, error: "تعذّر تشغيل الآية ٥، فتابعت التلاوة بعدها." } },
      "تعذّر تشغيل الآية ٥، فتابعت التلاوة بعدها.",
      [null, "الآية السابقة", "تشغيل", "الآية التالية", "إيقاف"],
    ],
  ] as const)("with %s says %s", async (_, state, text, buttons) => {
    const b = await bar(fakeHost({}));
    act(() => {
      if ("downloaded" in state) b.mod.quranStore.set({ downloaded: [...state.downloaded] });
      if ("active" in state) b.mod.recitationDownloadsStore.set({ active: state.active });
      if ("player" in state) b.mod.recitationPlayerStore.set({ ...player, ...state.player });
      if ("errorSurah" in state) b.mod.recitationErrorSurahStore.set({ surah: state.errorSurah });
    });
    expect(b.status()).toBe(text);
    expect(b.q(".player-info .small")!.classList.contains("error")).toBe(text.startsWith("تعذّر"));
    expect(b.labels()).toEqual(buttons);
    expect(b.q(".player-reciter b")!.textContent).toBe("مشاري راشد العفاسي");
    // one recording of this reciter: no style beside the name
    expect(b.q(".player-style")).toBeNull();
  });

  it("shows the play state in its main button: spinner, pause, play", async () => {
    const b = await bar(null);
    const shown = () => (b.q(".play-btn .spinner") ? "spinner" : b.q(".play-btn svg")!.getAttribute("data-icon"));
    const states = ["loading", "playing", "paused"] as const;
    const seen = states.map((status) => {
      act(() => b.mod.recitationPlayerStore.set({ ...player, status, surah: 2, ayah: 1 }));
      return shown();
    });
    expect(seen).toEqual(["spinner", "pause", "play"]);
    act(() => b.mod.recitationPlayerStore.set({ ...player, status: "playing", surah: 3, ayah: 1 }));
    expect(shown()).toBe("play");
  });

  it("starts this surah from the reader's ayah, and jumps to a recitation elsewhere", async () => {
    const b = await bar(null);
    expect(b.labels()).toEqual([null, "تشغيل"]); // no download outside the application
    await b.click(b.q(".play-btn"));
    expect(b.mod.recitationPlayerStore.get()).toMatchObject({ surah: 2, ayah: 40 });
    act(() => b.mod.recitationPlayerStore.set({ ...player, status: "playing", surah: 36, ayah: 0 }));
    await b.click(b.q(".player-info"));
    expect(b.open).toHaveBeenCalledWith({ surah: 36, ayah: 1 });
    expect(b.q(".sheet")).toBeNull();
  });

  it("chooses a reciter and the follow option in the sheet", async () => {
    const b = await bar(null);
    await b.click(b.q(".player-info"));
    const rows = [...el.querySelectorAll(".sheet button.sheet-row")];
    expect(rows).toHaveLength(13);
    expect(rows[5].querySelector("b")?.textContent).toBe("مشاري راشد العفاسي");
    expect(rows[5].querySelector("[data-icon=check]")).not.toBeNull();
    expect(rows[0].querySelector(".small")?.textContent).toBe("مرتّل");
    expect(b.q(".sheet-note")!.textContent).toBe("التلاوات من EveryAyah.com، تُشغَّل عبر الإنترنت أو بعد تحميل السورة.");
    await b.click(b.q(".follow-row input"));
    expect(b.mod.quranStore.get().followPlayback).toBe(false);
    await b.click(b.q(".sheet")); // inside the sheet: stays open
    expect(b.q(".sheet")).not.toBeNull();
    await b.click(b.q('.sheet-row[data-reciter="husary"]'));
    expect(b.mod.quranStore.get().reciterId).toBe("husary");
    expect(b.q(".sheet")).toBeNull();
    expect(b.q(".player-reciter b")!.textContent).toBe("محمود خليل الحصري");
    // two recordings of this reciter: the style tells them apart
    expect(b.q(".player-style")!.textContent).toBe("مرتّل");
    await b.click(b.q(".player-info"));
    await b.click(b.q(".sheet-backdrop"));
    expect(b.q(".sheet")).toBeNull();
  });

  it("keeps the practice choices in the Quran store, the range for the open surah", async () => {
    const b = await bar(null);
    await b.click(b.q(".player-info"));
    const select = (label: string) => b.q(`select[aria-label="${label}"]`) as HTMLSelectElement | null;
    const choose = (label: string, value: string) =>
      act(() => {
        const el = select(label)!;
        el.value = value;
        el.dispatchEvent(new Event("change", { bubbles: true }));
      });
    expect([...select("تكرار كل آية")!.options].map((o) => o.textContent)).toEqual([
      "مرة واحدة",
      "مرتان",
      "٣ مرات",
      "٤ مرات",
      "٥ مرات",
      "٦ مرات",
      "٧ مرات",
      "٨ مرات",
      "٩ مرات",
      "١٠ مرات",
      "بلا توقف",
    ]);
    expect(select("من الآية")).toBeNull();
    choose("تكرار كل آية", "0");
    await b.click(b.q(".practice input[type=checkbox]"));
    choose("إلى الآية", "3");
    choose("من الآية", "7"); // taken the other way round: 3 to 7
    choose("تكرار المقطع", "4");
    choose("بعد المقطع", "1");
    choose("مهلة بين التكرارات", "2");
    choose("إيقاف التلاوة تلقائيًا", "60");
    expect(b.mod.quranStore.get().practice).toEqual({
      ayahRepeat: 0,
      range: { surah: 2, from: 3, to: 7 },
      rangeRepeat: 4,
      pauseSeconds: 2,
      after: "surah",
      sleepMinutes: 60,
    });
    expect(select("مهلة بين التكرارات")!.selectedOptions[0].textContent).toBe("ثانيتان");
    expect(select("إيقاف التلاوة تلقائيًا")!.selectedOptions[0].textContent).toBe("بعد ساعة");
    expect(JSON.parse(localStorage.getItem("noravel-desktop-quran")!).practice.rangeRepeat).toBe(4);
  });

  it("downloads, asks before cancelling, and asks before deleting", async () => {
    const asked: string[] = [];
    const host = fakeHost({
      download_recitation: () => new Promise(() => {}),
      cancel_recitation_download: () => null,
      delete_recitation_files: () => null,
    });
    host.plugin.mockImplementation(async (_name, args) => {
      asked.push(String(args?.message));
      return true;
    });
    const b = await bar(host);
    const download = () => b.q('[aria-label="تحميل السورة"]');
    expect(download()!.getAttribute("title")).toBe("تحميل السورة للاستماع بدون إنترنت");
    await b.click(download());
    expect(host.calls("download_recitation")).toHaveLength(1);
    expect(download()!.textContent).toBe("٠٪");
    await b.click(download());
    expect(asked).toEqual(["إيقاف التحميل؟"]);
    expect(host.calls("cancel_recitation_download")).toEqual([{ key: "alafasy:2" }]);
    act(() => {
      b.mod.recitationDownloadsStore.set({ active: {} });
      b.mod.quranStore.set({ downloaded: ["alafasy:2"] });
    });
    expect(download()!.querySelector("[data-icon=downloaded]")).not.toBeNull();
    await b.click(download());
    expect(asked[1]).toBe("حذف تحميل سورة البقرة بصوت مشاري راشد العفاسي؟ يمكنك الاستماع لها عبر الإنترنت بعد الحذف.");
    expect(host.calls("delete_recitation_files")).toHaveLength(1);
    expect(b.mod.quranStore.get().downloaded).toEqual([]);
  });

  it("shows what a stopped download left, and offers to resume or delete it", async () => {
    const asked: string[] = [];
    const onDisk = new Set(["001001.mp3", "002001.mp3", "002002.mp3"]);
    const host = fakeHost({
      recitation_paths: (args) => (args.files as string[]).map((f) => (onDisk.has(f) ? `/r/${f}` : null)),
      download_recitation: () => new Promise(() => {}),
      delete_recitation_files: (args) => {
        for (const f of args.files as string[]) onDisk.delete(f);
        return null;
      },
    });
    host.plugin.mockImplementation(async (_name, args) => {
      asked.push(String(args?.message));
      return true;
    });
    const b = await bar(host);
    await vi.waitFor(() => expect(b.status()).toBe("محمّلة جزئيًا · ٣ من ٢٨٧"));
    expect(b.labels()).toEqual([null, "تشغيل", "حذف الملفات المحمّلة", "متابعة التحميل"]);
    await b.click(b.q('[aria-label="حذف الملفات المحمّلة"]'));
    expect(asked).toEqual(["حذف ما حُمّل من سورة البقرة بصوت مشاري راشد العفاسي؟"]);
    await vi.waitFor(() => expect(b.status()).toBe("عبر الإنترنت"));
    expect(onDisk).toEqual(new Set(["001001.mp3"]));
    onDisk.add("002005.mp3");
    await act(async () => b.mod.refreshPartialDownload("alafasy", 2));
    await b.click(b.q('[aria-label="متابعة التحميل"]'));
    expect(host.calls("download_recitation")).toHaveLength(1);
    expect(b.status()).toBe("تحميل السورة ٠٪");
  });
});
