import { useEffect, useMemo, useReducer } from "react";
import { confirmDialog } from "../bridge";
import { azkarStore, settingsStore, useStore } from "../state";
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
  doneIn,
  fontSizeOf,
  resetCollection,
} from "./progress";
import { periodAt, periodTimeline } from "./period";
import { ZikrCard } from "./ZikrCard";
import "./adhkar.css";

export function AdhkarCollectionPage({ collection, onBack }: { collection: AdhkarCollection; onBack: () => void }) {
  const { numerals, location, calc, hijriAdjustment } = useStore(settingsStore);
  const azkar = useStore(azkarStore);
  const fontSize = fontSizeOf(azkar);

  // The counts shown are those of the current period; when it ends while the page is open,
  // the page is drawn again at that moment and starts from nothing.
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const now = Date.now();
  const hour = Math.floor(now / 3_600_000);
  const timeline = useMemo(
    () => (location ? periodTimeline(hour * 3_600_000, location, calc, hijriAdjustment) : null),
    [location, calc, hijriAdjustment, hour],
  );
  const period = periodAt(collection.id, now, timeline);
  useEffect(() => {
    if (period.endsAt === null) return;
    const id = window.setTimeout(redraw, Math.max(0, period.endsAt - Date.now()) + 50);
    const onVisibility = () => !document.hidden && redraw();
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      window.clearTimeout(id);
      document.removeEventListener("visibilitychange", onVisibility);
    };
  }, [period.endsAt]);

  const done = doneIn(azkar, collection.id, period.key);
  const { finished, total, counted } = collectionProgress(collection, done);
  const complete = finished === total;

  const reset = async () => {
    if (counted > 0 && !(await confirmDialog(`البدء من جديد في «${collection.title}»؟ سيُمحى ما عددته.`))) return;
    resetCollection(collection.id);
  };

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
        onClick={() => void reset()}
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
            counted={countedOf(done, zikr)}
            fontSize={fontSize}
            numerals={numerals}
            onCount={() => countOne(collection.id, periodAt(collection.id, Date.now(), timeline).key, zikr)}
          />
        ))}
      </div>
      {complete && <p className="adhkar-closing">تقبّل الله منك ✓</p>}
    </Page>
  );
}
