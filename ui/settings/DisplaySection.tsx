import { settingsStore, type Settings } from "../state";
import { Icon, type Nav } from "../widgets";
import { CheckRow, Row } from "./rows";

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
