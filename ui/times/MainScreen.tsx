import { useEffect, useRef, useState } from "react";
import { civilWeekday, sameCivilDate } from "../dates";
import { PRAYER_KEYS } from "../engine";
import { settingsStore, useStore, type Location } from "../state";
import {
  formatClock,
  formatCountdown,
  formatGregorianDate,
  formatHijriDate,
  prayerDisplayName,
  zonedCivilDate,
  type Numerals,
} from "../timetable";
import { Icon, type Nav } from "../widgets";
import { BACKGROUND_PHOTOS, choosePhoto, isOwnPhoto, type BackgroundPhoto } from "./photos";
import { dayModelFor, statusAt, type DayModel } from "./dayModel";
import { DEFAULT_PLACE, SKY_THEMES, skyBackground, type SkyTheme } from "./sky";
import { SyncWarning } from "../alerts";
import "./times.css";

type Deadline = { readonly current: number | undefined };

/** What a render of the clock depends on: the time's step and whether the deadline passed. */
function clockStep(granularityMs: number, deadline: Deadline | undefined): string {
  const t = Date.now();
  const d = deadline?.current;
  return `${Math.floor(t / granularityMs)}|${d !== undefined && t >= d}`;
}

/**
 * The current time, re-read at every render; the component renders again when the time
 * crosses a multiple of `granularityMs` or passes `deadline` (when given). The clock is
 * looked at every second while the window is visible and once a minute while it is
 * hidden (nothing on screen can be seen then, and the tray text only changes with the minute).
 */
function useClock(granularityMs: number, deadline?: Deadline): number {
  const [, setStep] = useState(() => clockStep(granularityMs, deadline));
  useEffect(() => {
    let id = 0;
    const look = () => setStep(clockStep(granularityMs, deadline));
    const schedule = () => {
      const t = Date.now();
      const delay = document.hidden ? 60_000 - (t % 60_000) + 20 : 1000 - (t % 1000) + 5;
      id = window.setTimeout(() => {
        look();
        schedule();
      }, delay);
    };
    const onVisibility = () => {
      window.clearTimeout(id);
      look();
      schedule();
    };
    schedule();
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      window.clearTimeout(id);
      document.removeEventListener("visibilitychange", onVisibility);
    };
  }, [granularityMs, deadline]);
  return Date.now();
}

/** The only part of the screen that changes every second. */
function Countdown({ target, numerals, highlight }: { target: number; numerals: Numerals; highlight: string }) {
  const now = useClock(1000);
  return (
    <div className="countdown" style={{ borderColor: highlight }}>
      <span>بعد</span>
      <span className="digits">{formatCountdown(Math.max(0, target - now), numerals)}</span>
    </div>
  );
}

function photoCredit(photo: BackgroundPhoto): string {
  let text = photo.title;
  if (photo.place) text += ` — ${photo.place}`;
  text += ` · تصوير: ${photo.author}`;
  if (!isOwnPhoto(photo)) text += ` · ${photo.license}`;
  return text;
}

/** Cross-fades the sky when its colours or picture change. */
function SkyBackdrop({ background }: { background: string }) {
  const [layers, setLayers] = useState([{ id: 0, background }]);
  useEffect(() => {
    setLayers((ls) => {
      const last = ls[ls.length - 1];
      return last.background === background ? ls : [last, { id: last.id + 1, background }];
    });
  }, [background]);
  return (
    <>
      {layers.map((l, i) => (
        <div
          key={l.id}
          className={i > 0 ? "sky-layer entering" : "sky-layer"}
          style={{ background: l.background }}
          onAnimationEnd={() => setLayers((ls) => ls.filter((x) => x.id >= l.id))}
        />
      ))}
    </>
  );
}

export function MainScreen({ nav }: { nav: Nav }) {
  const settings = useStore(settingsStore);
  // Apart from the countdown, the screen changes when the next event is reached and at
  // the zone's midnight (a minute boundary).
  const nextDeadline = useRef<number | undefined>(undefined);
  const now = useClock(60_000, nextDeadline);
  const { location, calc, hijriAdjustment, numerals, clock } = settings;
  const place: Location = location ?? DEFAULT_PLACE;
  const today = zonedCivilDate(now, place.timeZone);

  // Recomputed only when the place's date, the place, calc or the Hijri adjustment change.
  const day = useRef<DayModel | null>(null);
  day.current = dayModelFor(day.current, today, place, calc, hijriAdjustment);
  const d = day.current;

  const status = statusAt(now, d.timeline);
  const theme: SkyTheme = status?.theme ?? "isha";
  const photo = settings.showPhotos ? choosePhoto(theme, d.today, BACKGROUND_PHOTOS) : null;
  const colours = SKY_THEMES[theme];
  const display = { timeZone: place.timeZone, numerals, clock };

  const next = status?.next ?? null;
  nextDeadline.current = next?.time;
  const currentEvent = status && sameCivilDate(status.current.date, d.today) ? status.current.event : null;

  return (
    <div className="main-screen" data-theme={theme} data-photo={photo?.id ?? ""}>
      <SkyBackdrop background={skyBackground(theme, photo?.asset ?? null)} />
      <div className="main-scroll">
        <div className="topbar">
          <button type="button" className="chip" onClick={() => nav.open("city")}>
            <Icon name="pin" size={16} />
            <span>{location ? location.name : "اختر مدينتك"}</span>
          </button>
          <button
            type="button"
            className="icon-btn"
            aria-label="الإعدادات"
            title="الإعدادات"
            onClick={() => nav.open("settings")}
          >
            <Icon name="settings" />
          </button>
        </div>

        <div className="dates">
          {d.hijri && <div className="hijri">{formatHijriDate(d.hijri, numerals)}</div>}
          <div className="gregorian">{formatGregorianDate(d.today, d.weekday, numerals)}</div>
        </div>

        <SyncWarning />

        {location ? (
          <>
            {next && (
              <div className="next">
                <div className="next-label">{next.event === "sunrise" ? "الوقت القادم" : "الصلاة القادمة"}</div>
                <div className="next-name">{prayerDisplayName(next.event, civilWeekday(next.date))}</div>
                <div className="next-time">{formatClock(next.time, display)}</div>
                <Countdown target={next.time} numerals={numerals} highlight={colours.highlight} />
              </div>
            )}
            <div className={photo ? "times-card over-photo" : "times-card"}>
              {PRAYER_KEYS.map((event) => {
                const current = event === currentEvent;
                const t = d.times[event];
                return (
                  <div
                    key={event}
                    className={`time-row${event === "sunrise" ? " dim" : ""}${current ? " current" : ""}`}
                    data-event={event}
                    aria-current={current ? "time" : undefined}
                  >
                    <span className="dot" style={current ? { background: colours.highlight } : undefined} />
                    <span className="name">{prayerDisplayName(event, d.weekday)}</span>
                    <span className="time">{Number.isFinite(t) ? formatClock(t, display) : "—"}</span>
                  </div>
                );
              })}
            </div>
            <div className="method-note">طريقة الحساب: {d.methodName}</div>
          </>
        ) : (
          <div className="banner">
            <div className="banner-title">اختر مدينتك أولاً</div>
            <div className="banner-text">المواقيت والأذان تُحسب من مدينتك، وتعمل بعدها بدون إنترنت.</div>
            <button type="button" className="btn" onClick={() => nav.open("city")}>
              اختيار المدينة
            </button>
          </div>
        )}

        <div className="main-foot">
          {photo && (
            <button type="button" className="photo-credit" onClick={() => nav.open("credits")}>
              {photoCredit(photo)}
            </button>
          )}
          <div className="sadaqa">صدقة جارية — لا تنسونا ووالدينا من صالح دعائكم</div>
        </div>
      </div>
    </div>
  );
}
