import { useEffect, useRef, useState } from "react";
import {
  checkForUpdate,
  downloadAndInstallUpdate,
  isShellAvailable,
  relaunchApp,
  sendNotification,
  warnFailure,
  type UpdateOffer,
  type UpdateProgress,
} from "../bridge";
import { settingsStore, useStore } from "../state";
import { toNumerals } from "../timetable";
import { runUpdateCheck, updateCheckStore } from "./checks";
import "./update.css";

/** The first check waits until start-up has settled. */
export const UPDATE_FIRST_CHECK_DELAY_MS = 8000;
/** Then once a day for as long as the page lives. */
export const UPDATE_CHECK_INTERVAL_MS = 86_400_000;

export const UPDATE_NOTIFICATION_TITLE = "نورافل: فيه تحديث جديد";

/** The notification's body carries the version exactly as the manifest wrote it. */
export const updateNotificationBody = (version: string) => `النسخة ${version} جاهزة. افتح البرنامج للتحديث.`;

/** What the overlay needs of the host; tests hand in a fake. */
export interface UpdateServices {
  available(): boolean;
  check(): Promise<UpdateOffer | null>;
  downloadAndInstall(version: string, onProgress: (progress: UpdateProgress) => void): Promise<void>;
  relaunch(): Promise<void>;
  notify(title: string, body: string): Promise<void>;
}

export const SHELL_UPDATE_SERVICES: UpdateServices = {
  available: isShellAvailable,
  check: checkForUpdate,
  downloadAndInstall: downloadAndInstallUpdate,
  relaunch: relaunchApp,
  notify: sendNotification,
};

export type UpdateStatus = "ask" | "downloading" | "error";

export function UpdateOverlay({ services = SHELL_UPDATE_SERVICES }: { services?: UpdateServices }) {
  const [update, setUpdate] = useState<UpdateOffer | null>(null);
  const [status, setStatus] = useState<UpdateStatus>("ask");
  const [progress, setProgress] = useState(0);
  // For this run only: after a restart a put-off version is offered and announced again.
  const dismissed = useRef(new Set<string>());
  const notified = useRef(new Set<string>());
  const numerals = useStore(settingsStore).numerals;

  useEffect(() => {
    if (!services.available()) return;
    // Offers come from every check: the automatic ones below and those asked for by hand.
    const offered = async () => {
      const { offer, running } = updateCheckStore.get();
      if (running || !offer || dismissed.current.has(offer.version)) return;
      setUpdate(offer);
      setStatus("ask");
      if (!notified.current.has(offer.version)) {
        notified.current.add(offer.version);
        await services.notify(UPDATE_NOTIFICATION_TITLE, updateNotificationBody(offer.version)).catch(() => {});
      }
    };
    const stop = updateCheckStore.subscribe(() => void offered());
    // A failed check is silent by design: the next tick tries again, and a build whose
    // updates come from the package manager refuses every check.
    const check = () => void runUpdateCheck(services.check);
    const first = setTimeout(check, UPDATE_FIRST_CHECK_DELAY_MS);
    const daily = setInterval(check, UPDATE_CHECK_INTERVAL_MS);
    return () => {
      stop();
      clearTimeout(first);
      clearInterval(daily);
    };
  }, [services]);

  if (!update) return null;

  const install = async () => {
    setStatus("downloading");
    setProgress(0);
    let total = 0;
    let received = 0;
    try {
      await services.downloadAndInstall(update.version, (e) => {
        if (e.event === "Started") {
          total = e.contentLength ?? 0;
        } else if (e.event === "Progress") {
          received += e.chunkLength;
          if (total !== 0) setProgress(received / total);
        }
      });
      await services.relaunch();
    } catch (error) {
      warnFailure("installing the update")(error);
      setStatus("error");
    }
  };

  const putOff = () => {
    dismissed.current.add(update.version);
    setUpdate(null);
  };

  return (
    <div className="overlay update-overlay" role="dialog" aria-modal="true" aria-labelledby="update-title">
      <h2 id="update-title">فيه تحديث جديد</h2>
      <p className="muted">{`نورافل ${toNumerals(update.version, numerals)}`}</p>
      {update.notes !== "" && <p className="update-notes">{update.notes}</p>}
      {status === "downloading" ? (
        <p className="muted" role="status">
          {`جارٍ تنزيل التحديث ${toNumerals(Math.round(progress * 100), numerals)}٪ …`}
        </p>
      ) : (
        <>
          {status === "error" && (
            <p className="update-error" role="alert">
              تعذّر التحديث. تأكد من الاتصال بالإنترنت وحاول مرة أخرى.
            </p>
          )}
          <div className="update-actions">
            <button type="button" className="btn" onClick={install}>
              تحديث الآن
            </button>
            <button type="button" className="btn secondary" onClick={putOff}>
              لاحقاً
            </button>
          </div>
          <p className="update-note">البرنامج سيُغلق ويفتح على النسخة الجديدة، والإعدادات تبقى كما هي.</p>
        </>
      )}
    </div>
  );
}
