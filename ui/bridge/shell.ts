// The page's side of the host bridge. Inside the application the host injects
// `window.__NORAVEL__` before any page script runs; in an ordinary browser it is absent
// and every wrapper below falls back to a harmless answer, so the page works without alarms.

/** Object injected by the host at document start. */
export interface NoravelBridge {
  /** Application command; resolves with its JSON result, rejects with the host's error string. */
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  /** Shell service (notifications, start at login, dialogs). */
  plugin(name: string, args?: Record<string, unknown>): Promise<unknown>;
  /** Subscribes to a host event; the handler receives the payload alone. */
  listen(event: string, handler: (payload: unknown) => void): () => void;
  /** Tells the host the page's listeners are in place; held-back events follow. */
  ready(): void;
}

declare global {
  interface Window {
    __NORAVEL__?: NoravelBridge;
  }
}

export type HostEvent =
  | "adhan"
  | "adhan-state"
  | "adhan-sound-error"
  | "recitation-progress"
  | "recitation-stop"
  | "open-url"
  | "update-progress"
  | "mute-next-adhan";

/** Alarm record as the host decodes it (see the alerts builder for the values per kind). */
export interface HostAlarm {
  id: number;
  triggerAt: number;
  kind: string;
  event?: string | null;
  title: string;
  body: string;
  sound?: string | null;
  url?: string | null;
}

/** The `adhan` event's payload: the alarm, plus what went wrong when its chosen sound failed. */
export interface HostAdhan extends HostAlarm {
  /** Base name of the chosen file that could not be played. */
  soundFailed?: string;
  /** True when nothing at all plays. */
  silent?: boolean;
}

/** Payload of `adhan-sound-error`: a Play's chosen sound failed to start. */
export interface AdhanSoundError {
  file: string;
  /** True when nothing at all plays (the built-in sound failed as well). */
  silent: boolean;
}

// Decided once, when this module loads: the host injects the bridge before page scripts run.
const bridge: NoravelBridge | undefined =
  typeof window !== "undefined" && window.__NORAVEL__ && typeof window.__NORAVEL__.invoke === "function"
    ? window.__NORAVEL__
    : undefined;

/** True when the page runs inside the application, false in an ordinary browser. */
export function isShellAvailable(): boolean {
  return bridge !== undefined;
}

/** Calls an application command; resolves to null outside the application. */
export function invokeCommand<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T | null> {
  if (!bridge) return Promise.resolve(null);
  return bridge.invoke(command, args) as Promise<T>;
}

/** Subscribes to a host event; outside the application resolves to a do-nothing unsubscribe. */
export function listenEvent<T = unknown>(
  event: HostEvent | string,
  handler: (payload: T) => void,
): Promise<() => void> {
  if (!bridge) return Promise.resolve(() => {});
  return Promise.resolve(bridge.listen(event, handler as (payload: unknown) => void));
}

/** Follows links the host hands over, such as a clicked reminder's "noravel://azkar/morning". */
export function listenOpenUrl(handler: (url: string) => void): Promise<() => void> {
  return listenEvent<unknown>("open-url", (url) => {
    if (typeof url === "string") handler(url);
  });
}

/** The tray's «كتم الأذان القادم» item. */
export function listenMuteNextAdhan(handler: () => void): Promise<() => void> {
  return listenEvent<unknown>("mute-next-adhan", () => handler());
}

let readySent = false;

/** Called by the start-up code once its listeners are subscribed; later calls do nothing. */
export function markPageReady(): void {
  if (!bridge || readySent) return;
  readySent = true;
  bridge.ready();
}

function shellService<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  return bridge!.plugin(name, args) as Promise<T>;
}

export const setSchedule = (alarms: HostAlarm[]) => invokeCommand<number>("set_schedule", { alarms });
/** pauseMediaOnAdhan: the desktop's players are paused, and the recitation stopped, while an adhan plays. */
export const setHostPreferences = (volume: number, showWindowOnAdhan: boolean, pauseMediaOnAdhan: boolean) =>
  invokeCommand<null>("set_preferences", { prefs: { volume, showWindowOnAdhan, pauseMediaOnAdhan } });
export const playAdhan = (sound: string | null) => invokeCommand<null>("play_adhan", { sound });
export const stopAdhan = () => invokeCommand<null>("stop_adhan");
export const isAdhanPlaying = () => invokeCommand<boolean>("is_adhan_playing");
/** A tooltip text the host shows from `at` (epoch milliseconds) on. */
export interface TooltipStep {
  at: number;
  text: string;
}
/** Shows `text` now and each of `upcoming` (in time order) from its time, until the next call. */
export const setTrayTooltip = (text: string, upcoming?: TooltipStep[]) =>
  invokeCommand<null>("set_tray_tooltip", upcoming?.length ? { text, upcoming } : { text });
/** The recitation the tray names and offers to stop; null once it has stopped. */
export const setRecitationStatus = (text: string | null) => invokeCommand<null>("set_recitation_status", { text });
export const releaseAlwaysOnTop = () => invokeCommand<null>("release_always_on_top");
export const logMessage = (level: "warning" | "error", message: string) =>
  invokeCommand<null>("log_message", { level, message });
/** The host's next due alarm (no screen needs it; kept for diagnosis from the console). */
export const nextAlarm = () => invokeCommand<HostAlarm | null>("next_alarm");

/** A recitation download: `files` of `reciter` fetched from the server's `folder`, under `key`. */
export interface RecitationDownload {
  key: string;
  reciter: string;
  folder: string;
  files: string[];
}
/** True once every file is on disk, false when cancelled; rejects with the host's error text. */
export const downloadRecitation = (download: RecitationDownload) =>
  invokeCommand<boolean>("download_recitation", { ...download });
export const cancelRecitationDownload = (key: string) => invokeCommand<null>("cancel_recitation_download", { key });
export const deleteRecitationFiles = (reciter: string, files: string[]) =>
  invokeCommand<null>("delete_recitation_files", { reciter, files });
/** Per file, its absolute path when it is on disk, else null. */
export const recitationPaths = (reciter: string, files: string[]) =>
  invokeCommand<(string | null)[]>("recitation_paths", { reciter, files });

/** Calls `handler` whenever a Play's chosen sound failed to start (malformed payloads are dropped). */
export function listenAdhanSoundError(handler: (error: AdhanSoundError) => void): Promise<() => void> {
  return listenEvent<unknown>("adhan-sound-error", (payload) => {
    const p = payload as Partial<AdhanSoundError> | null;
    if (p && typeof p === "object" && typeof p.file === "string") handler({ file: p.file, silent: p.silent === true });
    else console.warn("adhan-sound-error with an unexpected payload", payload);
  });
}

/** A rejection handler that leaves a trace of what failed and otherwise carries on. */
export function warnFailure(what: string): (error: unknown) => void {
  return (error) => console.warn(`${what} failed:`, error);
}

/** Whether the desktop will start the app at login; null outside the application. */
export async function isAutostartEnabled(): Promise<boolean | null> {
  if (!bridge) return null;
  return Boolean(await shellService<boolean>("autostart:is_enabled"));
}

/** Whether a start-at-login entry exists at all (the desktop may have disabled it); null without a host. */
export async function hasAutostartEntry(): Promise<boolean | null> {
  if (!bridge) return null;
  return Boolean(await shellService<boolean>("autostart:has_entry"));
}

/** Brings start at login in line with `enabled`, touching the service only when it differs. */
export async function setAutostart(enabled: boolean): Promise<void> {
  if (!bridge) return;
  const on = await isAutostartEnabled();
  if (enabled && !on) await shellService("autostart:enable");
  else if (!enabled && on) await shellService("autostart:disable");
}

/** Asks for notification permission only when it is not granted yet. */
export async function ensureNotificationPermission(): Promise<void> {
  if (!bridge) return;
  const granted = Boolean(await shellService<boolean>("notification:is_permission_granted"));
  if (!granted) await shellService("notification:request_permission");
}

/** Shows a desktop notification; nothing outside the application. */
export async function sendNotification(title: string, body: string): Promise<void> {
  if (!bridge) return;
  await shellService("notification:notify", { title, body });
}

/** A newer release the host's updater offers. */
export interface UpdateOffer {
  /** As written in the release manifest; shown and sent back as is. */
  version: string;
  notes: string;
  date: string;
}

/** One `update-progress` event while a release downloads. */
export type UpdateProgress =
  | { event: "Started"; contentLength: number | null }
  | { event: "Progress"; chunkLength: number }
  | { event: "Finished" };

const text = (value: unknown) => (typeof value === "string" ? value : "");

/** Asks the host's updater for a newer release; null when there is none, or outside the application. */
export async function checkForUpdate(): Promise<UpdateOffer | null> {
  if (!bridge) return null;
  const answer = await shellService<unknown>("updater:check");
  if (answer === null || answer === undefined) return null;
  const offer = answer as Partial<Record<keyof UpdateOffer, unknown>>;
  if (typeof offer !== "object" || typeof offer.version !== "string" || offer.version === "") {
    throw new Error(`updater:check answered ${JSON.stringify(answer)}`);
  }
  return { version: offer.version, notes: text(offer.notes), date: text(offer.date) };
}

function readProgress(payload: unknown): UpdateProgress | null {
  const p = payload as Record<string, unknown> | null;
  if (!p || typeof p !== "object") return null;
  const length = (value: unknown) => (typeof value === "number" && Number.isFinite(value) && value >= 0 ? value : null);
  switch (p.event) {
    case "Started":
      return { event: "Started", contentLength: length(p.contentLength) };
    case "Progress": {
      const chunkLength = length(p.chunkLength);
      return chunkLength === null ? null : { event: "Progress", chunkLength };
    }
    case "Finished":
      return { event: "Finished" };
    default:
      return null;
  }
}

/**
 * Downloads, verifies and installs the release `version` (as `checkForUpdate` gave it),
 * reporting the host's progress events to `onProgress` while it runs. Rejects with the
 * host's error text; outside the application there is nothing to install.
 */
export async function downloadAndInstallUpdate(
  version: string,
  onProgress: (progress: UpdateProgress) => void,
): Promise<void> {
  if (!bridge) throw new Error("no application to install an update into");
  const unlisten = await listenEvent<unknown>("update-progress", (payload) => {
    const progress = readProgress(payload);
    if (progress) onProgress(progress);
    else console.warn("update-progress with an unexpected payload", payload);
  });
  try {
    await shellService("updater:download_and_install", { version });
  } finally {
    unlisten();
  }
}

/** Starts the installed version of the app and ends this one; nothing outside the application. */
export async function relaunchApp(): Promise<void> {
  if (!bridge) return;
  await shellService("process:relaunch");
}

export const AUDIO_FILTER_NAME = "ملفات صوتية";
export const AUDIO_EXTENSIONS = ["mp3", "wav", "ogg", "m4a", "flac"];

/** Opens the system's file chooser for one audio file; the absolute path, or null when cancelled. */
export async function pickAudioFile(): Promise<string | null> {
  if (!bridge) return null;
  const picked = await shellService<string | null>("dialog:open", {
    filterName: AUDIO_FILTER_NAME,
    extensions: AUDIO_EXTENSIONS,
  });
  return typeof picked === "string" ? picked : null;
}

/** A text file the user saves where they choose. */
export interface SaveRequest {
  /** Suggested name, without a folder. */
  fileName: string;
  /** Names the dialog's filter, e.g. "تقويم". */
  filterName: string;
  /** Without the dot. */
  extensions: string[];
  contents: string;
  /** Media type of the browser's download. */
  type: string;
}

/**
 * Saves a text file through the system's save dialog: the saved path, or null when the user
 * cancels; rejects with the host's words when writing failed. In a browser the file is
 * downloaded instead and its name answered.
 */
export async function saveTextFile(request: SaveRequest): Promise<string | null> {
  const { fileName, filterName, extensions, contents, type } = request;
  if (!bridge) {
    const url = URL.createObjectURL(new Blob([contents], { type }));
    const link = document.createElement("a");
    link.href = url;
    link.download = fileName;
    link.click();
    setTimeout(() => URL.revokeObjectURL(url), 60_000);
    return fileName;
  }
  const saved = await shellService<string | null>("dialog:save", { fileName, filterName, extensions, contents });
  return typeof saved === "string" ? saved : null;
}

/**
 * Prints the page through the system's print dialog (the web view's own print operation);
 * true when the user printed. In a browser, the browser's print dialog.
 */
export async function printPage(): Promise<boolean> {
  if (!bridge) {
    window.print();
    return true;
  }
  return (await shellService<boolean>("print:page")) === true;
}

/** Asks a yes/no question; the browser's own confirmation box outside the application. */
export async function confirmDialog(message: string): Promise<boolean> {
  if (!bridge) {
    return typeof window !== "undefined" && typeof window.confirm === "function" ? window.confirm(message) : false;
  }
  const answer = await shellService<boolean>("dialog:ask", {
    message,
    title: "نورافل",
    kind: "warning",
    okLabel: "نعم",
    cancelLabel: "إلغاء",
  });
  return answer === true;
}

export function isMacPlatform(): boolean {
  return typeof navigator !== "undefined" && /mac/i.test(navigator.userAgent ?? "");
}

export function trayPlacementLabel(): string {
  return isMacPlatform() ? "في شريط القوائم" : "بجانب الساعة";
}

/** The recitation server the host downloads from; null outside the application. */
export async function hostRecitationServer(): Promise<unknown> {
  if (!bridge) return null;
  return shellService<unknown>("recitation:server");
}

/** Scheme through which the host serves files of the recitation folder (and nothing else). */
export const LOCAL_FILE_ORIGIN = "noravel-file://localhost";

/** URL under which the web view may load the absolute local `path`. */
export function localFileUrl(path: string): string {
  return `${LOCAL_FILE_ORIGIN}/${encodeURIComponent(path)}`;
}

/**
 * Audio elements cannot play from a custom scheme: fetch the file into a Blob and hand back
 * an object URL to play. The caller revokes it with URL.revokeObjectURL when done.
 */
export async function localFileObjectUrl(path: string): Promise<string> {
  const response = await fetch(localFileUrl(path));
  if (!response.ok) throw new Error(`local file ${response.status}`);
  return URL.createObjectURL(await response.blob());
}
