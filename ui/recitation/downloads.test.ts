// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { deferred, fakeHost, loadRecitation } from "./testHost";

afterEach(() => {
  delete window.__NORAVEL__;
  vi.useRealTimers();
});

// Surah 103 has three ayahs: four files with the basmala.
const KEY = "alafasy:103";
const FILES = ["001001.mp3", "103001.mp3", "103002.mp3", "103003.mp3"];

async function withDownload() {
  const answer = deferred<boolean>();
  const host = fakeHost({
    download_recitation: () => answer.promise,
    cancel_recitation_download: () => null,
    delete_recitation_files: () => Promise.reject("invalid reciter"),
  });
  const mod = await loadRecitation(host);
  const active = () => mod.recitationDownloadsStore.get().active;
  return { answer, host, mod, active };
}

describe("surah downloads", () => {
  it("asks the host for the surah's files and follows its progress to the end", async () => {
    const { answer, host, mod, active } = await withDownload();
    const running = mod.downloadSurah("alafasy", 103);
    expect(host.calls("download_recitation")).toEqual([
      { key: KEY, reciter: "alafasy", folder: "Alafasy_128kbps", files: FILES },
    ]);
    expect(active()).toEqual({ [KEY]: { done: 0, total: 4 } });
    await vi.waitFor(() => expect(host.listen).toHaveBeenCalledTimes(1));
    host.emit("recitation-progress", { key: KEY, done: 2, total: 4 });
    host.emit("recitation-progress", { key: "husary:1", done: 1, total: 7 });
    expect(active()).toEqual({ [KEY]: { done: 2, total: 4 } });
    await mod.downloadSurah("alafasy", 103); // already running: nothing
    expect(host.calls("download_recitation")).toHaveLength(1);
    answer.resolve(true);
    await running;
    expect(active()).toEqual({});
    expect(mod.quranStore.get().downloaded).toEqual([KEY]);
  });

  it("leaves a cancelled surah unmarked", async () => {
    const { answer, host, mod, active } = await withDownload();
    const running = mod.downloadSurah("alafasy", 103);
    mod.cancelSurahDownload("alafasy", 103);
    expect(host.calls("cancel_recitation_download")).toEqual([{ key: KEY }]);
    answer.resolve(false);
    await running;
    expect(active()).toEqual({});
    expect(mod.quranStore.get().downloaded).toEqual([]);
  });

  it("shows a failure for five seconds, during which the same download does not start", async () => {
    vi.useFakeTimers();
    const { answer, host, mod, active } = await withDownload();
    const running = mod.downloadSurah("alafasy", 103);
    answer.reject("Could not resolve host");
    await running;
    const failed = { done: 0, total: 4, error: "تعذّر التحميل. تأكد من الاتصال بالإنترنت وحاول مرة أخرى." };
    expect(active()).toEqual({ [KEY]: failed });
    await mod.downloadSurah("alafasy", 103);
    vi.advanceTimersByTime(4999);
    expect(active()).toEqual({ [KEY]: failed });
    vi.advanceTimersByTime(1);
    expect(active()).toEqual({});
    void mod.downloadSurah("alafasy", 103);
    expect(host.calls("download_recitation")).toHaveLength(2);
  });

  it.each([
    [
      "offline: 103001.mp3: Could not resolve host (no status, 0 bytes)",
      "تعذّر الوصول إلى خادم التلاوات. تأكد من الاتصال بالإنترنت وحاول مرة أخرى.",
    ],
    [
      "refused: 103002.mp3: The requested URL returned error: 404",
      "رفض خادم التلاوات إرسال الملف. حاول مرة أخرى لاحقًا.",
    ],
    ["disk-full: 103001.mp3: No space left on device", "القرص ممتلئ. أفرغ بعض المساحة ثم حاول مرة أخرى."],
    ["disk: /data/recitations/alafasy: Permission denied", "تعذّر حفظ الملف على القرص. تحقّق من صلاحيات مجلد البيانات."],
    ["damaged: 103001.mp3: content type text/html", "وصل ملف تالف من الخادم. حاول مرة أخرى لاحقًا."],
    ["invalid request", "تعذّر التحميل. تأكد من الاتصال بالإنترنت وحاول مرة أخرى."],
    ["toString: x", "تعذّر التحميل. تأكد من الاتصال بالإنترنت وحاول مرة أخرى."],
  ])("words the host's %j for the user", async (hostError, shown) => {
    const { answer, mod, active } = await withDownload();
    const running = mod.downloadSurah("alafasy", 103);
    answer.reject(hostError);
    await running;
    expect(active()[KEY].error).toBe(shown);
  });

  it("counts what a stopped download left on disk, and forgets it once nothing of the surah is left", async () => {
    let onDisk = new Set(["001001.mp3", "103001.mp3"]);
    const host = fakeHost({
      download_recitation: () => Promise.resolve(false),
      delete_recitation_files: (args) => {
        for (const f of args.files as string[]) onDisk.delete(f);
        return null;
      },
      recitation_paths: (args) => (args.files as string[]).map((f) => (onDisk.has(f) ? `/r/${f}` : null)),
    });
    const mod = await loadRecitation(host);
    const partial = () => mod.partialDownloadsStore.get().partial;
    await mod.downloadSurah("alafasy", 103);
    expect(partial()).toEqual({ [KEY]: { present: 2, total: 4 } });
    await mod.deleteSurahDownload("alafasy", 103);
    expect(onDisk).toEqual(new Set(["001001.mp3"]));
    expect(partial()).toEqual({}); // the basmala alone belongs to every surah
    onDisk = new Set(["001001.mp3"]);
    await mod.refreshPartialDownload("alafasy", 103);
    expect(partial()).toEqual({});
  });

  it("keys a download by the stored id while fetching the default reciter's folder", async () => {
    const { host, mod } = await withDownload();
    void mod.downloadSurah("retired-reciter", 103);
    expect(host.calls("download_recitation")[0]).toMatchObject({
      key: "retired-reciter:103",
      reciter: "retired-reciter",
      folder: "Alafasy_128kbps",
    });
  });

  it("deletes the surah's own files, not the shared basmala, and unmarks it even when the host fails", async () => {
    const { host, mod } = await withDownload();
    mod.quranStore.set({ downloaded: ["alafasy:1", KEY] });
    await mod.deleteSurahDownload("alafasy", 103);
    expect(host.calls("delete_recitation_files")).toEqual([{ reciter: "alafasy", files: FILES.slice(1) }]);
    expect(mod.quranStore.get().downloaded).toEqual(["alafasy:1"]);
  });

  it("maps files on disk to local URLs and the rest to null", async () => {
    const host = fakeHost({ recitation_paths: () => ["/d/alafasy/001001.mp3", null] });
    const mod = await loadRecitation(host);
    expect(await mod.localRecitationUrls("alafasy", ["001001.mp3", "001002.mp3"])).toEqual([
      mod.localFileUrl("/d/alafasy/001001.mp3"),
      null,
    ]);
  });

  it("does nothing outside the application", async () => {
    const mod = await loadRecitation(null);
    await mod.downloadSurah("alafasy", 103);
    expect(mod.recitationDownloadsStore.get().active).toEqual({});
    expect(await mod.localRecitationUrls("alafasy", ["001001.mp3"])).toEqual([null]);
  });
});
