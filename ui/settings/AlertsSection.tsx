import { FIVE_PRAYERS, type PrayerAlert, type Settings } from "../state";
import { PRAYER_NAMES } from "../timetable";
import { AdhkarReminders } from "./AdhkarReminders";
import { ALERT_MODES, REMINDER_CHOICES, reminderLabel } from "./choices";
import { CheckRow, Row } from "./rows";
import { patchAlerts, setPrayer } from "./update";

export function AlertsSection({ s }: { s: Settings }) {
  const { alerts, numerals } = s;
  return (
    <>
      <h2 className="section-title">الأذان والتنبيهات</h2>
      <div className="section">
        <CheckRow label="تفعيل التنبيهات" checked={alerts.enabled} onChange={(enabled) => patchAlerts({ enabled })} />
        {FIVE_PRAYERS.map((prayer) => {
          const a = alerts.prayers[prayer];
          return (
            <Row key={prayer} label={PRAYER_NAMES[prayer]} className="stacked">
              <select
                title="تنبيه قبل الصلاة"
                aria-label={`تنبيه قبل صلاة ${PRAYER_NAMES[prayer]}`}
                data-prayer={prayer}
                data-field="reminder"
                value={String(a.reminderMinutes)}
                onChange={(e) => setPrayer(prayer, { reminderMinutes: Number(e.target.value) })}
              >
                {REMINDER_CHOICES.map((m) => (
                  <option key={m} value={m}>
                    {reminderLabel(m, numerals)}
                  </option>
                ))}
              </select>
              <select
                aria-label={`طريقة تنبيه ${PRAYER_NAMES[prayer]}`}
                data-prayer={prayer}
                data-field="mode"
                value={a.mode}
                onChange={(e) => setPrayer(prayer, { mode: e.target.value as PrayerAlert["mode"] })}
              >
                {ALERT_MODES.map((m) => (
                  <option key={m.value} value={m.value}>
                    {m.label}
                  </option>
                ))}
              </select>
            </Row>
          );
        })}
        <CheckRow label="إشعار عند الشروق" checked={alerts.sunrise} onChange={(sunrise) => patchAlerts({ sunrise })} />
        <AdhkarReminders />
      </div>
    </>
  );
}
