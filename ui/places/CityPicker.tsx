import { useEffect, useMemo, useRef, useState } from "react";
import { COUNTRY_NAMES, type City } from "./catalogue";
import { searchCities } from "./search";
import { locationFromCity, settingsStore, useStore } from "../state";
import { Icon, Page, type Nav } from "../widgets";
import "./places.css";

export function CityPicker({ nav }: { nav: Nav }) {
  const { location } = useStore(settingsStore);
  const [query, setQuery] = useState("");
  const field = useRef<HTMLInputElement>(null);
  const results = useMemo(() => searchCities(query), [query]);

  useEffect(() => {
    field.current?.focus();
  }, []);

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
      {results.length === 0 ? (
        <div className="empty">لا توجد نتائج</div>
      ) : (
        <div className="section" role="list">
          {results.map((city) => {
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
                  <span className="small">{COUNTRY_NAMES[city.country] ?? city.country}</span>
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
