import { useEffect, useMemo, useState, type FormEvent } from "react";
import { warnFailure } from "../bridge";
import type { City } from "./catalogue";
import { gazetteerIfLoaded, loadGazetteer, nearestPlace, type Gazetteer } from "./gazetteer";
import { parseDegrees, validateOwnPlace, type OwnPlaceErrors, type OwnPlaceInput } from "./ownPlace";
import "./places.css";

const EMPTY: OwnPlaceInput = { name: "", latitude: "", longitude: "", timeZone: "" };

/**
 * Name, coordinates and time zone of a place of one's own. The zone follows the nearest known
 * place until the user picks one; nothing is saved until every field is valid.
 */
export function OwnPlaceForm({ onSave, onCancel }: { onSave: (city: City) => void; onCancel: () => void }) {
  const [gazetteer, setGazetteer] = useState<Gazetteer | null>(gazetteerIfLoaded);
  const [input, setInput] = useState(EMPTY);
  const [zonePicked, setZonePicked] = useState(false);
  const [zoneFilter, setZoneFilter] = useState("");
  // Messages show from the first try to save on, and then follow the typing.
  const [tried, setTried] = useState(false);

  useEffect(() => {
    if (!gazetteer) loadGazetteer().then(setGazetteer, warnFailure("loading the gazetteer"));
  }, [gazetteer]);

  const latitude = parseDegrees(input.latitude, "latitude");
  const longitude = parseDegrees(input.longitude, "longitude");
  const nearest = useMemo(
    () =>
      gazetteer && typeof latitude === "number" && typeof longitude === "number"
        ? nearestPlace(gazetteer, latitude, longitude)
        : null,
    [gazetteer, latitude, longitude],
  );
  const timeZone = zonePicked || !nearest ? input.timeZone : nearest.timeZone;
  const zones = useMemo(() => gazetteer?.zones ?? [], [gazetteer]);
  const shownZones = useMemo(() => {
    const filter = zoneFilter.trim().toLowerCase().replace(/ /g, "_");
    const matching = zones.filter((z) => z.toLowerCase().includes(filter));
    return timeZone && !matching.includes(timeZone) ? [timeZone, ...matching] : matching;
  }, [zones, zoneFilter, timeZone]);

  const result = validateOwnPlace({ ...input, timeZone }, zones, nearest?.country ?? "");
  const errors: OwnPlaceErrors | null = tried && "errors" in result ? result.errors : null;
  const edit = (field: keyof OwnPlaceInput, value: string) => setInput({ ...input, [field]: value });

  const submit = (e: FormEvent) => {
    e.preventDefault();
    setTried(true);
    if ("city" in result) onSave(result.city);
  };

  const field = (name: keyof OwnPlaceInput, label: string, props: { dir?: string; inputMode?: "decimal" } = {}) => (
    <label className="own-field">
      <span className="own-label">{label}</span>
      <input
        type="text"
        name={name}
        value={input[name]}
        aria-invalid={errors?.[name] ? true : undefined}
        aria-describedby={errors?.[name] ? `own-${name}-error` : undefined}
        onChange={(e) => edit(name, e.target.value)}
        {...props}
      />
      {errors?.[name] && (
        <span id={`own-${name}-error`} className="own-error" role="alert">
          {errors[name]}
        </span>
      )}
    </label>
  );

  return (
    <form className="own-place section" onSubmit={submit} noValidate>
      <h2 className="own-title">مكان بإحداثياته</h2>
      {field("name", "الاسم")}
      {field("latitude", "خط العرض (من −90 إلى 90)", { dir: "ltr", inputMode: "decimal" })}
      {field("longitude", "خط الطول (من −180 إلى 180)", { dir: "ltr", inputMode: "decimal" })}
      <div className="own-field">
        <span className="own-label" id="own-zone-label">
          المنطقة الزمنية
        </span>
        <input
          type="search"
          dir="ltr"
          value={zoneFilter}
          placeholder="ابحث عن منطقة زمنية"
          aria-label="ابحث عن منطقة زمنية"
          onChange={(e) => setZoneFilter(e.target.value)}
        />
        <select
          name="timeZone"
          dir="ltr"
          size={5}
          value={timeZone}
          aria-labelledby="own-zone-label"
          aria-invalid={errors?.timeZone ? true : undefined}
          onChange={(e) => {
            setZonePicked(true);
            edit("timeZone", e.target.value);
          }}
        >
          {/* Without it, a list with no zone chosen would show its first zone as selected. */}
          <option value="" hidden disabled />
          {shownZones.map((z) => (
            <option key={z} value={z}>
              {z}
            </option>
          ))}
        </select>
        {!gazetteer && <span className="small">جارٍ تحميل المناطق الزمنية…</span>}
        {nearest && !zonePicked && (
          <span className="small">
            حسب أقرب مكان معروف: <bdi>{nearest.name}</bdi>
          </span>
        )}
        {errors?.timeZone && (
          <span className="own-error" role="alert">
            {errors.timeZone}
          </span>
        )}
      </div>
      <div className="own-buttons">
        <button type="submit" className="btn">
          حفظ المكان
        </button>
        <button type="button" className="btn secondary" onClick={onCancel}>
          إلغاء
        </button>
      </div>
    </form>
  );
}
