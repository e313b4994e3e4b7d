import { createRoot } from "react-dom/client";
import { startScheduleSync } from "../alerts";
import { ensureNotificationPermission, markPageReady } from "../bridge";
import { listenAdhanEvents } from "../alerts/AdhanOverlay";
import { startRecitationPlayer } from "../recitation";
import { AppShell } from "./AppShell";
import { loadFonts } from "./fonts";
import "./styles.css";

let started = false;

/** The page's single entry: fonts, host sync, notification permission, then the shell. */
export function bootstrapUi(): void {
  if (started) return;
  started = true;
  void loadFonts();
  try {
    startScheduleSync();
  } catch {
    // the sync reports and retries on its own; the screens still draw
  }
  ensureNotificationPermission().catch(() => undefined);
  startRecitationPlayer();
  const root = document.getElementById("root");
  if (!root) return;
  // Host events held back until now are delivered once the overlay listens.
  void listenAdhanEvents().then(markPageReady);
  createRoot(root).render(<AppShell />);
}
