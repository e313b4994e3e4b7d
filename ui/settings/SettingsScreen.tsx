import { useEffect, useState, type ReactNode } from "react";
import { resolveSound } from "../alerts";
import { isAdhanPlaying, isMacPlatform, listenEvent, stopAdhan, trayPlacementLabel, warnFailure } from "../bridge";
import { CALCULATION_METHODS, defaultMethodForCountry, type CalcSettings } from "../engine";
import {
  FIVE_PRAYERS,
  settingsStore,
  useStore,
  type AlertSettings,
  type FivePrayer,
  type PrayerAlert,
  type Settings,
} from "../state";
import { PRAYER_KEYS, PRAYER_NAMES, toNumerals, type PrayerKey } from "../timetable";
import { Icon } from "../widgets/Icon";
import type { Nav } from "../widgets/nav";
import { Page } from "../widgets/Page";
import { AdhkarReminders } from "./AdhkarReminders";
import { SoundPicker } from "./SoundPicker";
import { useSoundTry } from "./useSoundTry";
import { ALERT_MODES, REMINDER_CHOICES, reminderLabel } from "./choices";
import { Stepper } from "../widgets/Stepper";

/** The desktop's name in the start-at-login label. */
function systemName(): string {
  if (isMacPlatform()) return "الماك";
  if (typeof navigator !== "undefined" && /windows/i.test(navigator.userAgent)) return "ويندوز";
  return "النظام";
}

const patchAlerts = (patch: Partial<AlertSettings>) => settingsStore.set((s) => ({ alerts: { ...s.alerts, ...patch } }));
const patchCalc = (patch: Partial<CalcSettings>) => settingsStore.set((s) => ({ calc: { ...s.calc, ...patch } }));

function setPrayer(prayer: FivePrayer, patch: Partial<PrayerAlert>): void {
  settingsStore.set((s) => ({
    alerts: {
      ...s.alerts,
      prayers: { ...s.alerts.prayers, [prayer]: { ...s.alerts.prayers[prayer], ...patch } },
    },
  }));
}

function Row({ label, small, children, className }: { label: string; small?: string; children: ReactNode; className?: string }) {
  return (
    <div className={className ? `row ${className}` : "row"}>
      <div className="row-label">
        {label}
        {small && <span className="small">{small}</span>}
      </div>
      <div className="row-controls">{children}</div>
    </div>
  );
}

function CheckRow({
  label,
  small,
  checked,
  onChange,
}: {
  label: string;
  small?: string;
  checked: boolean;
  onChange: (checked: boolean) => void;
}) {
  return (
    <label className="row">
      <span className="row-label">
        {label}
        {small && <span className="small">{small}</span>}
      </span>
      <span className="row-controls">
        <input type="checkbox" checked={checked} onChange={(e) => onChange(e.target.checked)} />
      </span>
    </label>
  );
}

/** Follows whether the host is playing an adhan while the page is open. */
function useAdhanPlaying(): boolean {
  const [playing, setPlaying] = useState(false);
  useEffect(() => {
    let live = true;
    isAdhanPlaying().then(
      (v) => live && setPlaying(v === true),
      warnFailure("is_adhan_playing"),
    );
    const unlisten = listenEvent<boolean>("adhan-state", (v) => live && setPlaying(v === true));
    return () => {
      live = false;
      void unlisten.then((off) => off());
    };
  }, []);
  return playing;
}

export function SettingsScreen({ nav }: { nav: Nav }) {
  const s: Settings = useStore(settingsStore);
  const playing = useAdhanPlaying();
  const { tryPlay: play, failure: soundFailure } = useSoundTry();
  const { alerts, calc, numerals } = s;
  const mac = isMacPlatform();
  const autoName = CALCULATION_METHODS[defaultMethodForCountry(s.location?.country)].name;

  return (
    <Page title="الإعدادات" onBack={nav.back} className="settings">
      <h2 className="section-title">المدينة</h2>
      <div className="section">
        <button type="button" className="row" onClick={() => nav.open("city")}>
          <span className="row-label">{s.location ? s.location.name : "لم تُختر بعد"}</span>
          <span className="row-controls muted">
            تغيير
            <Icon name="chevron" size={16} />
          </span>
        </button>
      </div>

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
                onChange={(e) => setPrayer(prayer, { mode: e.target.value })}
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

      <h2 className="section-title">الصوت</h2>
      <div className="section">
        <Row label="صوت الأذان">
          <SoundPicker
            label="صوت الأذان"
            value={alerts.adhanSound}
            allowSame={false}
            onChange={(ref) => ref && patchAlerts({ adhanSound: ref })}
          />
        </Row>
        <Row label="صوت أذان الفجر">
          <SoundPicker
            label="صوت أذان الفجر"
            value={alerts.fajrSound}
            allowSame
            onChange={(ref) => patchAlerts({ fajrSound: ref })}
          />
        </Row>
        <Row label="مستوى الصوت">
          <span className="muted small-value">{toNumerals(Math.round(s.volume * 100), numerals)}٪</span>
          <input
            type="range"
            aria-label="مستوى الصوت"
            min={0.1}
            max={1}
            step={0.05}
            value={s.volume}
            onChange={(e) => settingsStore.set({ volume: Number(e.target.value) })}
          />
        </Row>
        <div className="sound-buttons">
          {playing ? (
            <button type="button" className="btn" onClick={() => void stopAdhan().catch(warnFailure("stop_adhan"))}>
              <Icon name="stop" size={18} /> إيقاف
            </button>
          ) : (
            <>
              <button type="button" className="btn" onClick={() => play(resolveSound(alerts.adhanSound, "full"))}>
                <Icon name="play" size={18} /> تجربة الأذان
              </button>
              <button
                type="button"
                className="btn secondary"
                onClick={() => play(resolveSound(alerts.shortSound ?? alerts.adhanSound, "short"))}
              >
                <Icon name="play" size={18} /> تجربة المختصر
              </button>
            </>
          )}
        </div>
        {soundFailure && (
          <p className="sound-error" role="status">
            {soundFailure}
          </p>
        )}
      </div>

      <h2 className="section-title">التشغيل</h2>
      <div className="section">
        <CheckRow
          label={`التشغيل تلقائياً مع ${systemName()}`}
          small={`يبدأ مخفياً ${trayPlacementLabel()}`}
          checked={s.autostart}
          onChange={(autostart) => settingsStore.set({ autostart })}
        />
        <CheckRow
          label="إظهار النافذة عند الأذان"
          small="فوق كل البرامج، مع زر «إيقاف الأذان»"
          checked={s.showWindowOnAdhan}
          onChange={(showWindowOnAdhan) => settingsStore.set({ showWindowOnAdhan })}
        />
      </div>
      <p className="hint">
        {mac
          ? "زر الإغلاق يخفي النافذة فقط؛ البرنامج يبقى يعمل في شريط القوائم أعلى الشاشة. للخروج: اضغط على الأيقونة هناك بالزر الأيمن ← خروج."
          : "زر الإغلاق (×) يخفي النافذة فقط؛ البرنامج يبقى يعمل بجانب الساعة. للخروج: كليك يمين على الأيقونة ← خروج."}
      </p>

      <h2 className="section-title">الحساب</h2>
      <div className="section">
        <Row label="طريقة الحساب" className="stacked">
          <select aria-label="طريقة الحساب" value={calc.method} onChange={(e) => patchCalc({ method: e.target.value })}>
            <option value="auto">{`تلقائي حسب الدولة (${autoName})`}</option>
            {Object.values(CALCULATION_METHODS).map((m) => (
              <option key={m.id} value={m.id}>
                {m.name}
              </option>
            ))}
          </select>
        </Row>
        <Row label="مذهب العصر">
          <select aria-label="مذهب العصر" value={calc.madhab} onChange={(e) => patchCalc({ madhab: e.target.value })}>
            <option value="shafi">الجمهور</option>
            <option value="hanafi">الحنفي</option>
          </select>
        </Row>
        <CheckRow
          label="العشاء ١٢٠ دقيقة في رمضان"
          small="لأم القرى وقطر"
          checked={calc.ramadanIshaExtension}
          onChange={(ramadanIshaExtension) => patchCalc({ ramadanIshaExtension })}
        />
        {PRAYER_KEYS.map((event: PrayerKey) => (
          <Row key={event} label={`تعديل ${PRAYER_NAMES[event]}`}>
            <Stepper
              label={`تعديل ${PRAYER_NAMES[event]}`}
              value={calc.adjustments[event] ?? 0}
              min={-30}
              max={30}
              unit=" د"
              numerals={numerals}
              onChange={(v) =>
                settingsStore.set((cur) => ({
                  calc: { ...cur.calc, adjustments: { ...cur.calc.adjustments, [event]: v } },
                }))
              }
            />
          </Row>
        ))}
        <Row label="تعديل التاريخ الهجري">
          <Stepper
            label="تعديل التاريخ الهجري"
            value={s.hijriAdjustment}
            min={-2}
            max={2}
            unit=" يوم"
            numerals={numerals}
            onChange={(hijriAdjustment) => settingsStore.set({ hijriAdjustment })}
          />
        </Row>
      </div>

      <h2 className="section-title">العرض</h2>
      <div className="section">
        <Row label="الأرقام">
          <select
            aria-label="الأرقام"
            value={numerals}
            onChange={(e) => settingsStore.set({ numerals: e.target.value as Settings["numerals"] })}
          >
            <option value="arab">١٢٣</option>
            <option value="latn">123</option>
          </select>
        </Row>
        <Row label="نظام الساعة">
          <select
            aria-label="نظام الساعة"
            value={s.clock}
            onChange={(e) => settingsStore.set({ clock: e.target.value as Settings["clock"] })}
          >
            <option value="12h">١٢ ساعة</option>
            <option value="24h">٢٤ ساعة</option>
          </select>
        </Row>
        <CheckRow label="صور المساجد في الخلفية" checked={s.showPhotos} onChange={(showPhotos) => settingsStore.set({ showPhotos })} />
        <button type="button" className="row" onClick={() => nav.open("credits")}>
          <span className="row-label">الحقوق والمصادر</span>
          <span className="row-controls muted">
            <Icon name="chevron" size={16} />
          </span>
        </button>
      </div>
    </Page>
  );
}
