import {
  CALCULATION_METHODS,
  PRAYER_KEYS,
  defaultMethodForCountry,
  polarResolutionOf,
  type CalcSettings,
  type PolarCircleResolution,
  type PrayerKey,
} from "../engine";
import { settingsStore, type Settings } from "../state";
import { PRAYER_NAMES } from "../timetable";
import { Stepper } from "../widgets";
import { CheckRow, Row } from "./rows";
import { patchCalc } from "./update";

export function CalculationSection({ s }: { s: Settings }) {
  const { calc, numerals } = s;
  const autoLabel = `تلقائي حسب الدولة (${CALCULATION_METHODS[defaultMethodForCountry(s.location?.country)].name})`;
  return (
    <>
      <h2 className="section-title">الحساب</h2>
      <div className="section">
        <Row label="طريقة الحساب" className="stacked">
          {/* The chosen label is drawn beside the drop-down so that a long one wraps instead of being cut. */}
          <div className="wrapping-select">
            <div className="wrapping-select-face" aria-hidden="true">
              {calc.method === "auto" || !(calc.method in CALCULATION_METHODS)
                ? autoLabel
                : CALCULATION_METHODS[calc.method].name}
            </div>
            <select
              aria-label="طريقة الحساب"
              value={calc.method}
              onChange={(e) => patchCalc({ method: e.target.value as CalcSettings["method"] })}
            >
              <option value="auto">{autoLabel}</option>
              {Object.values(CALCULATION_METHODS).map((m) => (
                <option key={m.id} value={m.id}>
                  {m.name}
                </option>
              ))}
            </select>
          </div>
        </Row>
        <Row label="مذهب العصر">
          <select
            aria-label="مذهب العصر"
            value={calc.madhab}
            onChange={(e) => patchCalc({ madhab: e.target.value as CalcSettings["madhab"] })}
          >
            <option value="shafi">الجمهور</option>
            <option value="hanafi">الحنفي</option>
          </select>
        </Row>
        <Row label="المناطق القطبية" className="stacked">
          <select
            aria-label="المناطق القطبية"
            value={polarResolutionOf(calc)}
            onChange={(e) => patchCalc({ polarCircleResolution: e.target.value as PolarCircleResolution })}
          >
            <option value="AqrabYaum">أقرب يوم فيه شروق وغروب</option>
            <option value="AqrabBalad">أقرب خط عرض فيه شروق وغروب</option>
            <option value="Unresolved">بلا (تبقى الأوقات التي لا تقع فارغة)</option>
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
        <CheckRow
          label="اليوم الهجري يبدأ من المغرب"
          small="يتغير التاريخ الهجري المعروض عند المغرب بدل منتصف الليل؛ أيام رمضان وعشاؤه تبقى بحسب اليوم الميلادي"
          checked={s.hijriFromMaghrib}
          onChange={(hijriFromMaghrib) => settingsStore.set({ hijriFromMaghrib })}
        />
      </div>
    </>
  );
}
