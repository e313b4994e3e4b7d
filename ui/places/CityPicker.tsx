import { useEffect, useMemo, useRef, useState } from "react";
import { warnFailure } from "../bridge";
import { locationFromCity, settingsStore, useStore } from "../state";
import { Icon, IsolatedList, Page, type Nav } from "../widgets";
import type { City } from "./catalogue";
import { gazetteerIfLoaded, loadGazetteer, needsGazetteer, searchPlaces, type Gazetteer } from "./gazetteer";
import { OwnPlaceForm } from "./OwnPlaceForm";
import { suggestName } from "./suggest";
import "./places.css";

export function CityPicker({ nav }: { nav: Nav }) {
  const { location } = useStore(settingsStore);
  const [query, setQuery] = useState("");
  const [gazetteer, setGazetteer] = useState<Gazetteer | null>(gazetteerIfLoaded);
  const [ownPlace, setOwnPlace] = useState(false);
  const field = useRef<HTMLInputElement>(null);
  const results = useMemo(() => searchPlaces(query, gazetteer), [query, gazetteer]);
  const wantsGazetteer = !gazetteer && needsGazetteer(query);
  // a query that matches nothing may be a typing mistake away from a name
  const suggestion = useMemo(
    () => (results.length === 0 && !wantsGazetteer ? suggestName(query, gazetteer) : null),
    [results, wantsGazetteer, query, gazetteer],
  );

  useEffect(() => {
    field.current?.focus();
  }, []);

  // The world's towns load on the first query the catalogue cannot fill, never before.
  useEffect(() => {
    if (wantsGazetteer) loadGazetteer().then(setGazetteer, warnFailure("loading the gazetteer"));
  }, [wantsGazetteer]);

  const searchFor = (text: string) => {
    setQuery(text);
    field.current?.focus();
  };

  const choose = (city: City) => {
    settingsStore.set({ location: locationFromCity(city) });
    nav.back();
  };

  return (
    <Page title="اختيار المدينة" onBack={nav.back} className="city-picker">
      <div className="search-box">
        <Icon name="search" size={18} />
        <input
          ref={field}
          type="search"
          value={query}
          placeholder="ابحث عن مدينة أو دولة (عربي أو English)"
          aria-label="ابحث عن مدينة أو دولة (عربي أو English)"
          onChange={(e) => setQuery(e.target.value)}
        />
      </div>
      {ownPlace ? (
        <OwnPlaceForm onSave={choose} onCancel={() => setOwnPlace(false)} />
      ) : (
        <button type="button" className="btn secondary own-place-open" onClick={() => setOwnPlace(true)}>
          مكان غير موجود؟ أدخل إحداثياته
        </button>
      )}
      {results.length === 0 ? (
        <div className="empty">
          {wantsGazetteer ? "جارٍ البحث…" : "لا توجد نتائج"}
          {suggestion && (
            <button type="button" className="suggestion" onClick={() => searchFor(suggestion)}>
              هل تقصد: <bdi>{suggestion}</bdi>؟
            </button>
          )}
        </div>
      ) : (
        <div className="section" role="list">
          {results.map(({ city, detail }) => {
            const chosen = location?.cityId === city.id;
            return (
              <button
                key={city.id}
                type="button"
                role="listitem"
                className="row city-row"
                data-city={city.id}
                aria-current={chosen ? "true" : undefined}
                onClick={() => choose(city)}
              >
                <span className="row-label">
                  <span className="city-name">{city.name}</span>
                  <span className="small">
                    <IsolatedList text={detail} />
                  </span>
                </span>
                {chosen && <Icon name="check" size={20} />}
              </button>
            );
          })}
        </div>
      )}
    </Page>
  );
}
