import { unsavedStore, useStore } from "../state";

export const SAVE_WARNING_TEXT =
  "تعذّر حفظ آخر تغييراتك على هذا الجهاز، وقد تكون مساحة التخزين ممتلئة. ستُعاد المحاولة مع التغيير التالي.";

/** A calm line while a setting, bookmark or reading position waits to be saved. */
export function SaveWarning() {
  const { keys } = useStore(unsavedStore);
  if (keys.length === 0) return null;
  return (
    <div className="save-warning" role="status">
      {SAVE_WARNING_TEXT}
    </div>
  );
}
