import { settingsStore, useStore } from "../state";

// Notifications twenty minutes after fajr and after asr; a click opens the collection.
const REMINDERS: ReadonlyArray<{ field: "azkarMorning" | "azkarEvening"; label: string }> = [
  { field: "azkarMorning", label: "أذكار الصباح بعد الفجر" },
  { field: "azkarEvening", label: "أذكار المساء بعد العصر" },
];

function setReminder(field: (typeof REMINDERS)[number]["field"], on: boolean): void {
  settingsStore.set((s) => ({ alerts: { ...s.alerts, [field]: on } }));
}

/** The two adhkar reminder switches of the alerts section. */
export function AdhkarReminders() {
  const { alerts } = useStore(settingsStore);
  return (
    <>
      {REMINDERS.map(({ field, label }) => (
        <label key={field} className="row">
          <span className="row-label">{label}</span>
          <span className="row-controls">
            <input type="checkbox" checked={alerts[field]} onChange={(e) => setReminder(field, e.target.checked)} />
          </span>
        </label>
      ))}
    </>
  );
}
