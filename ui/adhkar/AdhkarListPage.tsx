import { settingsStore, useStore } from "../state";
import { Icon } from "../widgets/Icon";
import { Page } from "../widgets/Page";
import { NOUNS, countPhrase } from "../widgets/countPhrase";
import { ADHKAR_COLLECTIONS } from "./collections";
import "./adhkar.css";

export function AdhkarListPage({ onOpen }: { onOpen: (id: string) => void }) {
  const { numerals } = useStore(settingsStore);
  return (
    <Page title="الأذكار" className="adhkar-list">
      <div className="section">
        {ADHKAR_COLLECTIONS.map((c) => (
          <button key={c.id} type="button" className="row" data-collection={c.id} onClick={() => onOpen(c.id)}>
            <span className="row-label">
              <span className="adhkar-title">{c.title}</span>
              <span className="adhkar-subtitle">{c.subtitle}</span>
              <span className="small">{countPhrase(c.items.length, NOUNS.zikr, numerals)}</span>
            </span>
            <span className="row-controls muted">
              <Icon name="chevron" size={16} />
            </span>
          </button>
        ))}
      </div>
      <p className="hint">النصوص من كتب السنة مع رقم الحديث تحت كل ذكر (المرجع: حصن المسلم ومصادره).</p>
    </Page>
  );
}
