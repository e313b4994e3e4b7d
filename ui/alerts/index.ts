export {
  ALARM_SLOTS,
  KHATMAH_LINK,
  alarmId,
  buildAlarms,
  minutesPhrase,
  resolveSound,
  scheduleOptions,
} from "./schedule";
export type { Alarm, ScheduleOptions, SoundVariant } from "./schedule";
export {
  SYNC_DAYS,
  SYNC_DEBOUNCE_MS,
  SYNC_REPEAT_MS,
  createScheduleSync,
  startScheduleSync,
  syncSchedule,
} from "./sync";
export type { ScheduleSync, SyncDeps, SyncHost } from "./sync";
export { soundFailureSentence } from "./soundFailure";
export { SyncWarning, SYNC_WARNING_TEXT } from "./SyncWarning";
export { hostSyncStatus } from "./hostSyncStatus";
export type { HostSyncStatus } from "./hostSyncStatus";
export { startTrayTooltip } from "./trayTooltip";
export { AdhanOverlay, listenAdhanEvents } from "./AdhanOverlay";
export { KAHF_LINK, imsakOf, iqamaOf } from "./schedule";
export {
  MUTE_KEPT_AFTER_MS,
  createAdhanMute,
  muteNextAdhan,
  mutedAdhanAt,
  nextAdhanToMute,
  startAdhanMute,
  unmuteAdhan,
} from "./mute";
export { iftarAt, iqamaWaitAt, shownHijriDate } from "./rhythm";
export type { IqamaWait } from "./rhythm";
