import { FIVE_PRAYERS, settingsStore, type FridaySettings, type IqamaAlert, type Settings } from "../state";
import { PRAYER_NAMES, toNumerals, type Numerals } from "../timetable";
import { CheckRow, Row } from "./rows";
import { patchAlerts } from "./update";

const IQAMA_MINUTES = Array.from({ length: 61 }, (_, i) => i);
const IQAMA_ALERTS: ReadonlyArray<{ value: IqamaAlert; label: string }> = [
  { value: "notification", label: "إشعار فقط" },
  { value: "short", label: "صوت قصير (التكبيرات)" },
  { value: "off", label: "بدون تنبيه" },
];
const FRIDAY_MINUTES = [10, 15, 20, 30, 45, 60, 90, 120];
const IMSAK_MINUTES = Array.from({ length: 21 }, (_, i) => i);
const SUHOOR_MINUTES = [0, 15, 30, 45, 60, 90, 120];

const minutes = (n: number, numerals: Numerals) => `${toNumerals(n, numerals)} د`;

/** The stored value first when a list of choices lacks it, so the control shows what is stored. */
function withStored(choices: readonly number[], stored: number): number[] {
  return choices.includes(stored) ? [...choices] : [...choices, stored].sort((a, b) => a - b);
}

/** "HH:MM" of minutes after midnight, for the time field. */
export function timeOfDay(minute: number): string {
  const two = (n: number) => String(n).padStart(2, "0");
  return `${two(Math.floor(minute / 60))}:${two(minute % 60)}`;
}

/** Minutes after midnight of a time field's "HH:MM", or null when it is empty or malformed. */
export function minuteOfDay(text: string): number | null {
  const match = /^(\d\d):(\d\d)$/.exec(text);
  if (!match) return null;
  const [h, m] = [Number(match[1]), Number(match[2])];
  return h < 24 && m < 60 ? h * 60 + m : null;
}

function patchFriday(patch: Partial<FridaySettings>): void {
  settingsStore.set((s) => ({ alerts: { ...s.alerts, friday: { ...s.alerts.friday, ...patch } } }));
}

/** The iqama after each adhan, the Friday reminders and Ramadan's imsak and suhoor. */
export function RhythmSection({ s }: { s: Settings }) {
  const { alerts, numerals } = s;
  const { friday } = alerts;
  return (
    <>
      <h2 className="section-title">الإقامة</h2>
      <div className="section">
        {FIVE_PRAYERS.map((prayer) => (
          <Row key={prayer} label={PRAYER_NAMES[prayer]}>
            <select
              aria-label={`الإقامة بعد أذان ${PRAYER_NAMES[prayer]}`}
              data-iqama={prayer}
              value={alerts.iqama[prayer]}
              onChange={(e) => patchAlerts({ iqama: { ...alerts.iqama, [prayer]: Number(e.target.value) } })}
            >
              {IQAMA_MINUTES.map((m) => (
                <option key={m} value={m}>
                  {m === 0 ? "بدون إقامة" : `بعد الأذان بـ ${minutes(m, numerals)}`}
                </option>
              ))}
            </select>
          </Row>
        ))}
        <Row label="عند الإقامة">
          <select
            aria-label="التنبيه عند الإقامة"
            value={alerts.iqamaAlert}
            onChange={(e) => patchAlerts({ iqamaAlert: e.target.value as IqamaAlert })}
          >
            {IQAMA_ALERTS.map((a) => (
              <option key={a.value} value={a.value}>
                {a.label}
              </option>
            ))}
          </select>
        </Row>
      </div>

      <h2 className="section-title">الجمعة</h2>
      <div className="section">
        <CheckRow
          label="تذكير قبل صلاة الجمعة"
          checked={friday.reminder}
          onChange={(reminder) => patchFriday({ reminder })}
        />
        {friday.reminder && (
          <Row label="قبل الصلاة بـ">
            <select
              aria-label="التذكير قبل صلاة الجمعة بـ"
              value={friday.reminderMinutes}
              onChange={(e) => patchFriday({ reminderMinutes: Number(e.target.value) })}
            >
              {withStored(FRIDAY_MINUTES, friday.reminderMinutes).map((m) => (
                <option key={m} value={m}>
                  {minutes(m, numerals)}
                </option>
              ))}
            </select>
          </Row>
        )}
        <CheckRow
          label="تذكير بقراءة سورة الكهف"
          small="الضغط على التذكير يفتح السورة في المصحف"
          checked={friday.kahf}
          onChange={(kahf) => patchFriday({ kahf })}
        />
        {friday.kahf && (
          <Row label="وقت التذكير">
            <input
              type="time"
              aria-label="وقت تذكير سورة الكهف"
              value={timeOfDay(friday.kahfMinute)}
              onChange={(e) => {
                const kahfMinute = minuteOfDay(e.target.value);
                if (kahfMinute !== null) patchFriday({ kahfMinute });
              }}
            />
          </Row>
        )}
      </div>

      <h2 className="section-title">رمضان</h2>
      <div className="section">
        <Row label="الإمساك قبل الفجر" small="يظهر في الشاشة الرئيسية في أيام رمضان">
          <select
            aria-label="الإمساك قبل الفجر"
            value={s.imsakMinutes}
            onChange={(e) => settingsStore.set({ imsakMinutes: Number(e.target.value) })}
          >
            {IMSAK_MINUTES.map((m) => (
              <option key={m} value={m}>
                {m === 0 ? "مع الفجر" : minutes(m, numerals)}
              </option>
            ))}
          </select>
        </Row>
        <Row label="تذكير السحور">
          <select
            aria-label="تذكير السحور"
            value={alerts.suhoorMinutes}
            onChange={(e) => patchAlerts({ suhoorMinutes: Number(e.target.value) })}
          >
            {withStored(SUHOOR_MINUTES, alerts.suhoorMinutes).map((m) => (
              <option key={m} value={m}>
                {m === 0 ? "بدون تذكير" : `قبل الإمساك بـ ${minutes(m, numerals)}`}
              </option>
            ))}
          </select>
        </Row>
      </div>
    </>
  );
}
