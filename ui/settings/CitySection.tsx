import type { Settings } from "../state";
import { Icon, type Nav } from "../widgets";

export function CitySection({ s, nav }: { s: Settings; nav: Nav }) {
  return (
    <>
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
    </>
  );
}
