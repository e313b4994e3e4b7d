import { azkarProgressStore, azkarStore, settingsStore, useStore } from "../state";
import { toNumerals } from "../timetable";
import { Icon } from "../widgets/Icon";
import { Page } from "../widgets/Page";
import type { AdhkarCollection } from "./collections";
import {
  FONT_STEP,
  changeFontSize,
  collectionProgress,
  countOne,
  countedOf,
  fontSizeOf,
  resetCollection,
} from "./progress";
import { ZikrCard } from "./ZikrCard";
import "./adhkar.css";

export function AdhkarCollectionPage({ collection, onBack }: { collection: AdhkarCollection; onBack: () => void }) {
  const { numerals } = useStore(settingsStore);
  const { done } = useStore(azkarProgressStore);
  const fontSize = fontSizeOf(useStore(azkarStore));
  const { finished, total } = collectionProgress(collection, done);
  const complete = finished === total;

  const actions = (
    <>
      <button
        type="button"
        className="adhkar-head-btn"
        title="تصغير الخط"
        aria-label="تصغير الخط"
        onClick={() => changeFontSize(-FONT_STEP)}
      >
        أ−
      </button>
      <button
        type="button"
        className="adhkar-head-btn bold"
        title="تكبير الخط"
        aria-label="تكبير الخط"
        onClick={() => changeFontSize(FONT_STEP)}
      >
        أ+
      </button>
      <button
        type="button"
        className="adhkar-head-btn"
        title="البدء من جديد"
        aria-label="البدء من جديد"
        onClick={() => resetCollection(collection.id)}
      >
        <Icon name="reset" size={18} />
      </button>
    </>
  );

  return (
    <Page title={collection.title} onBack={onBack} actions={actions} className="adhkar-collection">
      <div className="adhkar-progress">
        <div
          className="adhkar-track"
          role="progressbar"
          aria-valuemin={0}
          aria-valuemax={total}
          aria-valuenow={finished}
        >
          <div className="adhkar-fill" style={{ width: `${(finished / total) * 100}%` }} />
        </div>
        <span className="adhkar-count">{toNumerals(`${finished} / ${total}`, numerals)}</span>
      </div>
      <div className="adhkar-cards">
        {collection.items.map((zikr) => (
          <ZikrCard
            key={zikr.id}
            zikr={zikr}
            counted={countedOf(done, collection.id, zikr)}
            fontSize={fontSize}
            numerals={numerals}
            onCount={() => countOne(collection.id, zikr)}
          />
        ))}
      </div>
      {complete && <p className="adhkar-closing">تقبّل الله منك ✓</p>}
    </Page>
  );
}
