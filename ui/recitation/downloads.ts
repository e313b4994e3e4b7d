import { invokeCommand, isShellAvailable, listenEvent, localFileUrl } from "../bridge";
import { MemoryStore, quranStore, recitationDownloadsStore, type DownloadProgress } from "../state";
import { downloadKey, reciterById, surahAyahFiles, surahDownloadFiles } from "./reciters";

export const DOWNLOAD_ERROR = "تعذّر التحميل. تأكد من الاتصال بالإنترنت وحاول مرة أخرى.";

/** What the user can do about each cause the host names in front of its error ("cause: detail"). */
const DOWNLOAD_ERRORS: Record<string, string> = {
  offline: "تعذّر الوصول إلى خادم التلاوات. تأكد من الاتصال بالإنترنت وحاول مرة أخرى.",
  refused: "رفض خادم التلاوات إرسال الملف. حاول مرة أخرى لاحقًا.",
  "disk-full": "القرص ممتلئ. أفرغ بعض المساحة ثم حاول مرة أخرى.",
  disk: "تعذّر حفظ الملف على القرص. تحقّق من صلاحيات مجلد البيانات.",
  damaged: "وصل ملف تالف من الخادم. حاول مرة أخرى لاحقًا.",
};

/** The user's words for a failed download; the generic line when the host names no known cause. */
export function downloadErrorText(error: unknown): string {
  const cause = typeof error === "string" ? error.slice(0, Math.max(0, error.indexOf(":"))) : "";
  return Object.hasOwn(DOWNLOAD_ERRORS, cause) ? DOWNLOAD_ERRORS[cause] : DOWNLOAD_ERROR;
}

export interface PartialDownload {
  /** Files of the surah's download on disk, the shared basmala included. */
  present: number;
  total: number;
}

/** Per download key: what a cancelled or failed download left on disk, as last looked up. */
export const partialDownloadsStore = new MemoryStore<{ partial: Record<string, PartialDownload> }>({ partial: {} });

/**
 * Counts the surah's files on disk. A surah none of whose own ayahs is there has nothing
 * partial (the basmala alone belongs to other surahs too).
 */
export async function refreshPartialDownload(reciterId: string, surah: number): Promise<void> {
  const key = downloadKey(reciterId, surah);
  const files = surahDownloadFiles(surah);
  const own = new Set(surahAyahFiles(surah));
  const paths = await localRecitationPaths(reciterId, files);
  const present = paths.filter((p) => p !== null).length;
  const ownPresent = paths.some((p, i) => p !== null && own.has(files[i]));
  const { partial } = partialDownloadsStore.get();
  if (!ownPresent && !(key in partial)) return;
  const next = { ...partial };
  if (ownPresent) next[key] = { present, total: files.length };
  else delete next[key];
  partialDownloadsStore.set({ partial: next });
}
/** How long a failed download's message stays before the button works again. */
export const DOWNLOAD_ERROR_MS = 5000;

interface ProgressPayload {
  key: string;
  done: number;
  total: number;
}

function setEntry(key: string, progress: DownloadProgress | null): void {
  recitationDownloadsStore.set(({ active }) => {
    const next = { ...active };
    if (progress) next[key] = progress;
    else delete next[key];
    return { active: next };
  });
}

let listening: Promise<unknown> | null = null;

// Subscribed on the first download only: a page that never downloads never listens.
function ensureProgressListener(): void {
  listening ??= listenEvent<ProgressPayload>("recitation-progress", (p) => {
    if (!p || typeof p.key !== "string") return;
    if (!recitationDownloadsStore.get().active[p.key]) return;
    setEntry(p.key, { done: p.done, total: p.total });
  }).catch(() => {
    listening = null; // the next download tries again
  });
}

/** Downloads the surah's files for the reciter through the host, with progress in the downloads store. */
export async function downloadSurah(reciterId: string, surah: number): Promise<void> {
  if (!isShellAvailable()) return;
  const key = downloadKey(reciterId, surah);
  if (recitationDownloadsStore.get().active[key]) return;
  ensureProgressListener();
  const files = surahDownloadFiles(surah);
  const total = files.length;
  setEntry(key, { done: 0, total });
  try {
    const complete = await invokeCommand<boolean>("download_recitation", {
      key,
      reciter: reciterId,
      folder: reciterById(reciterId).folder,
      files,
    });
    if (complete === true) {
      quranStore.set(({ downloaded }) => ({
        downloaded: downloaded.includes(key) ? downloaded : [...downloaded, key],
      }));
    }
    setEntry(key, null);
  } catch (error) {
    setEntry(key, { done: 0, total, error: downloadErrorText(error) });
    setTimeout(() => {
      if (recitationDownloadsStore.get().active[key]?.error) setEntry(key, null);
    }, DOWNLOAD_ERROR_MS);
  }
  await refreshPartialDownload(reciterId, surah);
}

/** Asks the host to stop the download at its next file; the running call then ends. */
export function cancelSurahDownload(reciterId: string, surah: number): void {
  if (!isShellAvailable()) return;
  invokeCommand("cancel_recitation_download", { key: downloadKey(reciterId, surah) }).catch(() => undefined);
}

/** Removes the surah's ayah files (not the shared basmala) and unmarks it, whatever the host answers. */
export async function deleteSurahDownload(reciterId: string, surah: number): Promise<void> {
  if (isShellAvailable()) {
    await invokeCommand("delete_recitation_files", { reciter: reciterId, files: surahAyahFiles(surah) }).catch(
      () => undefined,
    );
  }
  const key = downloadKey(reciterId, surah);
  quranStore.set(({ downloaded }) => ({ downloaded: downloaded.filter((k) => k !== key) }));
  await refreshPartialDownload(reciterId, surah);
}

/** Per file, the local path on disk or null; all null outside the application or when the host fails. */
export async function localRecitationPaths(reciterId: string, files: string[]): Promise<(string | null)[]> {
  const none = files.map(() => null);
  if (!isShellAvailable()) return none;
  try {
    const paths = await invokeCommand<(string | null)[]>("recitation_paths", { reciter: reciterId, files });
    if (!Array.isArray(paths) || paths.length !== files.length) return none;
    return paths.map((p) => (typeof p === "string" ? p : null));
  } catch {
    return none;
  }
}

/** Per file, a URL of the downloaded copy the web view may load, or null. */
export async function localRecitationUrls(reciterId: string, files: string[]): Promise<(string | null)[]> {
  return (await localRecitationPaths(reciterId, files)).map((p) => (p === null ? null : localFileUrl(p)));
}
