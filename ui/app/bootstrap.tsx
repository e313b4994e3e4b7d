// The base rules first: each feature's own sheet comes after them and may refine them.
import "./styles.css";
import { useEffect, type ReactNode } from "react";
import { createRoot } from "react-dom/client";
import { listenAdhkarLinks } from "../adhkar";
import { listenAdhanEvents, startAdhanMute, startScheduleSync, startTrayTooltip } from "../alerts";
import { ensureNotificationPermission, markPageReady, startPageLog, warnFailure } from "../bridge";
import { settingsStore } from "../state";
import { whenTimeZoneLoaded } from "../timetable";
import { AppShell } from "./AppShell";
import { afterFirstPaint } from "./afterFirstPaint";
import { listenKahfLinks } from "./kahfLink";
import { listenQuranLinks } from "./quranLinks";
import { registerFonts } from "./fonts";

let started = false;

/**
 * The page's single entry: fonts, host sync, notification permission, then the shell. Each
 * feature's screens (and the recitation player with the Quran tab) load when first shown.
 */
export function bootstrapUi(): void {
  if (started) return;
  started = true;
  // First, so that whatever fails during start-up reaches the host's log.
  startPageLog();
  registerFonts();
  // A place beyond the catalogue's zones needs its zone's rules before any time is computed.
  const zone = whenTimeZoneLoaded(settingsStore.get().location?.timeZone);
  if (zone) void zone.catch(warnFailure("loading time zones")).finally(start);
  else start();
}

function start(): void {
  try {
    startScheduleSync();
  } catch (error) {
    // the sync retries on its own; the screens still draw
    warnFailure("starting the schedule sync")(error);
  }
  ensureNotificationPermission().catch(warnFailure("notification permission"));
  let mounted!: () => void;
  // Twelve hours of tray lines take longer to write than the first screen takes to draw.
  afterFirstPaint(startTrayTooltip, new Promise<void>((resolve) => (mounted = resolve)));
  const root = document.getElementById("root");
  if (!root) return;
  // Host events held back until now are delivered once the overlay listens.
  void Promise.all([
    listenAdhanEvents(),
    listenAdhkarLinks(),
    listenKahfLinks(),
    listenQuranLinks(),
    startAdhanMute(),
  ]).then(markPageReady);
  createRoot(root).render(
    <OnMount run={mounted}>
      <AppShell />
    </OnMount>,
  );
}

function OnMount({ run, children }: { run: () => void; children: ReactNode }) {
  useEffect(run, [run]);
  return children;
}
