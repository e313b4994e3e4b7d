import { settingsStore, useStore } from "../state";
import {
  GREGORIAN_MONTH_NAMES,
  WEEKDAY_NAMES,
  formatClock,
  toNumerals,
  zonedCivilDate,
  zonedParts,
  type Numerals,
} from "../timetable";
import { Page, type Nav } from "../widgets";
import { nextSunOverKaaba, qiblaDirection, qiblaSunTimes } from "./qibla";
import "./qibla.css";

/** A decimal with Arabic separators when the numerals are Arabic-Indic: "١١٨٫٩٩" and "٤٬٧٩٤". */
export function formatNumber(value: number, numerals: Numerals, fractionDigits = 0): string {
  const [whole, fraction] = value.toFixed(fractionDigits).split(".");
  const grouped = whole.replace(/\B(?=(\d{3})+(?!\d))/g, numerals === "arab" ? "٬" : ",");
  const text = fraction ? `${grouped}${numerals === "arab" ? "٫" : "."}${fraction}` : grouped;
  return toNumerals(text, numerals);
}

const POINTS = [
  { label: "ش", angle: 0 },
  { label: "ق", angle: 90 },
  { label: "ج", angle: 180 },
  { label: "غ", angle: 270 },
];

/** A compass rose, north up, with the Qibla's direction drawn from its centre. */
function CompassRose({ bearing }: { bearing: number | null }) {
  const ticks = Array.from({ length: 72 }, (_, i) => i * 5);
  return (
    <svg className="qibla-rose" viewBox="-110 -110 220 220" role="img" aria-label="بوصلة تبين اتجاه القبلة من الشمال">
      <circle r="100" className="rose-ring" />
      {ticks.map((a) => (
        <line
          key={a}
          x1="0"
          y1={a % 90 === 0 ? -84 : a % 30 === 0 ? -88 : -93}
          x2="0"
          y2="-99"
          className={a % 30 === 0 ? "rose-tick major" : "rose-tick"}
          transform={`rotate(${a})`}
        />
      ))}
      {POINTS.map((p) => {
        const r = (p.angle * Math.PI) / 180;
        return (
          <text
            key={p.label}
            x={70 * Math.sin(r)}
            y={-70 * Math.cos(r)}
            className={p.angle === 0 ? "rose-point north" : "rose-point"}
            textAnchor="middle"
            dominantBaseline="central"
          >
            {p.label}
          </text>
        );
      })}
      {bearing !== null && (
        <g transform={`rotate(${bearing})`} className="rose-needle">
          <line x1="0" y1="8" x2="0" y2="-62" />
          <path d="M0 -80 L-9 -60 L9 -60 Z" />
          <rect x="-6" y="-96" width="12" height="12" rx="1.5" className="rose-kaaba" />
        </g>
      )}
      <circle r="4" className="rose-hub" />
    </svg>
  );
}

export function QiblaScreen({ nav }: { nav: Nav }) {
  const { location, numerals, clock } = useStore(settingsStore);
  const now = Date.now();
  const display = { timeZone: location?.timeZone, numerals, clock };

  if (!location) {
    return (
      <Page title="القبلة" onBack={nav.back} className="qibla-page">
        <div className="qibla-message">اختر مدينتك أولاً ليظهر اتجاه القبلة منها.</div>
      </Page>
    );
  }

  const qibla = qiblaDirection(location);
  const today = zonedCivilDate(now, location.timeZone);
  const sun = qibla.kind === "direction" ? qiblaSunTimes(location, qibla.bearing, today, location.timeZone) : null;
  const overhead = nextSunOverKaaba(now);
  const overheadDay = zonedParts(overhead, location.timeZone);
  const clockList = (times: number[]) => times.map((t) => formatClock(t, display)).join(" و");

  return (
    <Page title="القبلة" onBack={nav.back} className="qibla-page">
      <div className="qibla-place">{location.name}</div>
      <CompassRose bearing={qibla.kind === "direction" ? qibla.bearing : null} />
      {qibla.kind === "direction" ? (
        <div className="qibla-figures">
          <div className="qibla-bearing">
            <span className="value">{formatNumber(qibla.bearing, numerals, 1)}°</span>
            <span className="unit">من الشمال الجغرافي، باتجاه عقارب الساعة</span>
          </div>
          <div className="qibla-distance">
            المسافة إلى الكعبة: <b>{formatNumber(qibla.distanceKm, numerals)} كم</b>
          </div>
        </div>
      ) : (
        <div className="qibla-message" role="status">
          {qibla.kind === "kaaba"
            ? "أنت عند الكعبة: صلِّ إليها مباشرة، فكل الجهات تؤدي إليها."
            : "أنت في النقطة المقابلة للكعبة من الأرض: كل الجهات تؤدي إليها بالمسافة نفسها، فاتجه إلى أي جهة."}
        </div>
      )}

      {sun && (
        <section className="qibla-sun" aria-label="الشمس والقبلة اليوم">
          <h2>الشمس والقبلة اليوم</h2>
          <div className="qibla-sun-row" data-kind="toward">
            <span>الشمس في اتجاه القبلة</span>
            <b>{sun.toward.length ? clockList(sun.toward) : "لا يحدث اليوم"}</b>
          </div>
          <div className="qibla-sun-row" data-kind="away">
            <span>الشمس في عكس اتجاه القبلة</span>
            <b>{sun.away.length ? clockList(sun.away) : "لا يحدث اليوم"}</b>
          </div>
          <p className="qibla-note">
            في الوقت الأول استقبل الشمس، وفي الثاني استدبرها: ظل العصا القائمة يشير حينها عكس القبلة ثم إليها.
          </p>
        </section>
      )}

      <section className="qibla-sun" aria-label="تعامد الشمس على الكعبة">
        <h2>تعامد الشمس على الكعبة</h2>
        <div className="qibla-sun-row" data-kind="overhead">
          <span>
            {WEEKDAY_NAMES[overheadDay.weekday]} {toNumerals(overheadDay.day, numerals)}{" "}
            {GREGORIAN_MONTH_NAMES[overheadDay.month - 1]} {toNumerals(overheadDay.year, numerals)}
          </span>
          <b>{formatClock(overhead, display)}</b>
        </div>
        <p className="qibla-note">في هذه اللحظة يشير ظل كل شيء قائم، حيث تُرى الشمس، إلى عكس القبلة.</p>
      </section>
    </Page>
  );
}
