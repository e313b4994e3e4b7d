import { settingsStore, type Settings } from "../state";
import { toNumerals } from "../timetable";
import { Icon, type Nav } from "../widgets";
import { CheckRow, Row } from "./rows";

const DUHA_MINUTES = Array.from({ length: 21 }, (_, i) => 10 + i);

export function DisplaySection({ s, nav }: { s: Settings; nav: Nav }) {
  const { numerals } = s;
  return (
    <>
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
        <CheckRow
          label="أوقات الضحى والليل"
          small="الضحى ومنتصف الليل والثلث الأخير، في الشاشة الرئيسية وجدول الشهر"
          checked={s.night.show}
          onChange={(show) => settingsStore.set({ night: { ...s.night, show } })}
        />
        {s.night.show && (
          <Row label="الضحى بعد الشروق">
            <select
              aria-label="الضحى بعد الشروق"
              value={s.night.duhaMinutes}
              onChange={(e) => settingsStore.set({ night: { ...s.night, duhaMinutes: Number(e.target.value) } })}
            >
              {DUHA_MINUTES.map((m) => (
                <option key={m} value={m}>
                  {toNumerals(m, numerals)} {m === 10 ? "دقائق" : "دقيقة"}
                </option>
              ))}
            </select>
          </Row>
        )}
        <CheckRow
          label="صور المساجد في الخلفية"
          checked={s.showPhotos}
          onChange={(showPhotos) => settingsStore.set({ showPhotos })}
        />
        <button type="button" className="row" onClick={() => nav.open("credits")}>
          <span className="row-label">الحقوق والمصادر</span>
          <span className="row-controls muted">
            <Icon name="chevron" size={16} />
          </span>
        </button>
      </div>
    </>
  );
}
