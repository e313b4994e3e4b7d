import { MemoryStore } from "../state";

export interface HostSyncStatus {
  /** True while the host's last answer to a sync refused the preferences or the alarm list. */
  refused: boolean;
}

/** Whether the host holds what the page last sent; the main screen warns while it does not. */
export const hostSyncStatus = new MemoryStore<HostSyncStatus>({ refused: false });
