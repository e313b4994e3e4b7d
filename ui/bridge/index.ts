// Public face of the host bridge: the commands and events the page uses.
export {
  ensureNotificationPermission,
  isAdhanPlaying,
  isMacPlatform,
  listenEvent,
  markPageReady,
  pickAudioFile,
  playAdhan,
  releaseAlwaysOnTop,
  setAutostart,
  setHostPreferences,
  setSchedule,
  setTrayTooltip,
  stopAdhan,
  trayPlacementLabel,
} from "./shell";
export type { HostAlarm } from "./shell";
