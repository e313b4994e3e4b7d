import { useStore } from "../state";
import { hostSyncStatus } from "./hostSyncStatus";
import "./adhanNotices.css";

export const SYNC_WARNING_TEXT = "تعذّر ضبط مواعيد الأذان في الخلفية. أعد تشغيل التطبيق إن تكرر ذلك.";

/** A calm line while the host refuses the alarms; gone after the next sync that succeeds. */
export function SyncWarning() {
  const { refused } = useStore(hostSyncStatus);
  if (!refused) return null;
  return (
    <div className="sync-warning" role="status">
      {SYNC_WARNING_TEXT}
    </div>
  );
}
