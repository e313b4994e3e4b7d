import { Fragment, useEffect, useLayoutEffect, useReducer, useRef, useState } from "react";
import { civilWeekday, sameCivilDate } from "../dates";
import { PRAYER_KEYS, sunAltitudeAt, type PolarCircleResolution, type PrayerKey } from "../engine";
import { settingsStore, useStore, type Location } from "../state";
import {
  formatClock,
  formatCountdown,
  formatGregorianDate,
  formatHijriDate,
  NIGHT_TIME_NAMES,
  nightTimes,
  prayerDisplayName,
  type NightTimes,
  toNumerals,
  zonedCivilDate,
  type Numerals,
} from "../timetable";
import { Icon, type IconName, type Nav } from "../widgets";
import { BACKGROUND_PHOTOS, choosePhoto, isOwnPhoto, type BackgroundPhoto } from "./photos";
import { dayModelFor, statusAt, type DayModel } from "./dayModel";
import { DEFAULT_PLACE, SKY_THEMES, skyBackground, skyThemeBySun, type SkyTheme } from "./sky";
import {
  SyncWarning,
  iftarAt,
  imsakOf,
  iqamaOf,
  iqamaWaitAt,
  muteNextAdhan,
  mutedAdhanAt,
  nextAdhanToMute,
  shownHijriDate,
  unmuteAdhan,
} from "../alerts";
import "./times.css";

/** The night's own rows, each after the time it follows. */
const NIGHT_AFTER: Record<PrayerKey, ReadonlyArray<keyof NightTimes>> = {
  fajr: [],
  sunrise: ["duha"],
  dhuhr: [],
  asr: [],
  maghrib: [],
  isha: ["middle", "lastThird"],
};

/** When the screen drawn at `now` goes stale: the next minute boundary, or `deadline` when sooner. */
function staleAt(now: number, deadline: number | undefined): number {
  const minute = now - (now % 60_000) + 60_000;
  return deadline !== undefined && deadline > now && deadline < minute ? deadline : minute;
}

/**
 * Renders the screen again when it goes stale (`at`). Nothing is looked at while the page is
 * hidden: nothing on screen can be seen then, and the screen is drawn afresh when shown again.
 * Returns the function that redraws it at once.
 */
function useRedrawAt(at: number): () => void {
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  useEffect(() => {
    let id = 0;
    const onVisibility = () => {
      window.clearTimeout(id);
      if (!document.hidden) redraw();
    };
    document.addEventListener("visibilitychange", onVisibility);
    if (!document.hidden) id = window.setTimeout(redraw, Math.max(0, at - Date.now()) + 5);
    return () => {
      window.clearTimeout(id);
      document.removeEventListener("visibilitychange", onVisibility);
    };
  }, [at]);
  return redraw;
}

// A timer may fire late after the clock is set or the computer wakes; the countdown's tick
// then redraws the screen itself once this long past its time.
const STALE_GRACE_MS = 1000;

interface CountdownProps {
  target: number;
  numerals: Numerals;
  highlight: string;
  /** The words before the time; "بعد" when absent. */
  label?: string;
  /** Minutes only, rounded up ("٨ د"), instead of hours, minutes and seconds. */
  minutes?: boolean;
  className?: string;
  /** When the screen around it is out of date; its tick calls `onStale` once past that. */
  staleAt: number;
  onStale(): void;
}

/**
 * The only part of the screen that changes every second. It writes its own text node: a
 * tick re-renders nothing, and its box (fixed size, contained) repaints alone. It stops
 * while the page is hidden.
 */
function Countdown({ target, numerals, highlight, label, minutes, className, staleAt, onStale }: CountdownProps) {
  const digits = useRef<HTMLSpanElement>(null);
  useLayoutEffect(() => {
    const el = digits.current;
    if (!el) return;
    const text = document.createTextNode("");
    el.replaceChildren(text);
    let id = 0;
    const draw = () => {
      const now = Date.now();
      const left = Math.max(0, target - now);
      const value = minutes ? `${toNumerals(Math.ceil(left / 60_000), numerals)} د` : formatCountdown(left, numerals);
      if (text.data !== value) text.data = value;
      if (now >= staleAt + STALE_GRACE_MS) onStale();
    };
    const schedule = () => {
      window.clearTimeout(id);
      if (document.hidden) return;
      id = window.setTimeout(
        () => {
          draw();
          schedule();
        },
        1000 - (Date.now() % 1000) + 5,
      );
    };
    const onVisibility = () => {
      draw();
      schedule();
    };
    draw();
    schedule();
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      window.clearTimeout(id);
      document.removeEventListener("visibilitychange", onVisibility);
    };
  }, [target, numerals, minutes, staleAt, onStale]);
  return (
    <div className={className ? `countdown ${className}` : "countdown"} style={{ borderColor: highlight }}>
      <span>{label ?? "بعد"}</span>
      <span className={minutes ? "digits minutes" : "digits"} ref={digits} />
    </div>
  );
}

/** Why today's times look as they do where the sun does not rise or set. */
export const POLAR_NOTES: Record<PolarCircleResolution, string> = {
  AqrabYaum: "لا تشرق الشمس أو لا تغرب هنا اليوم؛ المواقيت حسب أقرب يوم تشرق فيه وتغرب",
  AqrabBalad: "لا تشرق الشمس أو لا تغرب هنا اليوم؛ المواقيت حسب أقرب خط عرض تشرق فيه وتغرب",
  Unresolved: "لا تشرق الشمس أو لا تغرب هنا اليوم؛ ما لا يقع من المواقيت لا يُحسب",
};

/** The sky theme at a moment: by the prayer in force, or by the real sun on a polar day. */
function skyThemeAt(now: number, place: Location, d: DayModel, byPrayer: SkyTheme): SkyTheme {
  if (!d.polar) return byPrayer;
  const altitude = sunAltitudeAt(place, now);
  return skyThemeBySun(altitude, sunAltitudeAt(place, now + 600_000) > altitude, byPrayer);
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

function HeadButton(props: { label: string; icon: IconName; onClick(): void; className?: string }) {
  return (
    <button
      type="button"
      className={props.className ? `icon-btn ${props.className}` : "icon-btn"}
      aria-label={props.label}
      title={props.label}
      onClick={props.onClick}
    >
      <Icon name={props.icon} />
    </button>
  );
}

export function MainScreen({ nav }: { nav: Nav }) {
  const settings = useStore(settingsStore);
  // Apart from the countdown, the screen changes when the next event is reached and at
  // the zone's midnight (a minute boundary).
  const now = Date.now();
  const { location, calc, hijriAdjustment, numerals, clock } = settings;
  const place: Location = location ?? DEFAULT_PLACE;
  const today = zonedCivilDate(now, place.timeZone);

  // Recomputed only when the place's date, the place, calc or the Hijri adjustment change.
  const day = useRef<DayModel | null>(null);
  day.current = dayModelFor(day.current, today, place, calc, hijriAdjustment);
  const d = day.current;

  const status = statusAt(now, d.timeline);
  const theme = skyThemeAt(now, place, d, status?.theme ?? "isha");
  const photo = settings.showPhotos ? choosePhoto(theme, d.today, BACKGROUND_PHOTOS) : null;
  const colours = SKY_THEMES[theme];
  const display = { timeZone: place.timeZone, numerals, clock };

  const next = status?.next ?? null;
  // Between an adhan and its iqama the screen counts down to the iqama.
  const iqama = location ? iqamaWaitAt(now, status?.current, settings.alerts) : null;
  const iftar = location ? iftarAt(now, d.today, d.times, hijriAdjustment) : null;
  const imsak = d.ramadan && Number.isFinite(d.times.fajr) ? imsakOf(d.times.fajr, settings.imsakMinutes) : null;
  const muted = mutedAdhanAt(now, settings);
  const canMute = location !== null && !muted && nextAdhanToMute(now, settings) !== null;
  const hijri = shownHijriDate(now, d.today, d.times.maghrib, hijriAdjustment, settings.hijriFromMaghrib);
  const redrawAt = staleAt(now, iqama?.time ?? next?.time);
  const redraw = useRedrawAt(redrawAt);
  const night = settings.night.show ? nightTimes(d.times, d.nextFajr, settings.night.duhaMinutes) : null;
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
          <div className="topbar-actions">
            {/* first in the document, last on screen: the settings button keeps its place at the edge */}
            <HeadButton
              label="الإعدادات"
              icon="settings"
              onClick={() => nav.open("settings")}
              className="settings-btn"
            />
            <HeadButton label="جدول الشهر" icon="calendar" onClick={() => nav.open("month")} />
            <HeadButton label="القبلة" icon="compass" onClick={() => nav.open("qibla")} />
          </div>
        </div>

        <button type="button" className="dates" title="جدول الشهر" onClick={() => nav.open("month")}>
          {hijri && <span className="hijri">{formatHijriDate(hijri, numerals)}</span>}
          <span className="gregorian">{formatGregorianDate(d.today, d.weekday, numerals)}</span>
        </button>

        <SyncWarning />

        {location ? (
          <>
            {iqama ? (
              <div className="next" data-iqama={iqama.event}>
                <div className="next-label">إقامة صلاة</div>
                <div className="next-name">{prayerDisplayName(iqama.event, civilWeekday(iqama.date))}</div>
                <div className="next-time">{formatClock(iqama.time, display)}</div>
                <Countdown
                  target={iqama.time}
                  numerals={numerals}
                  highlight={colours.highlight}
                  label="الإقامة بعد"
                  minutes
                  staleAt={redrawAt}
                  onStale={redraw}
                />
              </div>
            ) : (
              next && (
                <div className="next">
                  <div className="next-label">{next.event === "sunrise" ? "الوقت القادم" : "الصلاة القادمة"}</div>
                  <div className="next-name">{prayerDisplayName(next.event, civilWeekday(next.date))}</div>
                  <div className="next-time">{formatClock(next.time, display)}</div>
                  <Countdown
                    target={next.time}
                    numerals={numerals}
                    highlight={colours.highlight}
                    staleAt={redrawAt}
                    onStale={redraw}
                  />
                </div>
              )
            )}
            {(iftar !== null || muted || canMute) && (
              <div className="day-line">
                {iftar !== null && (
                  <Countdown
                    target={iftar}
                    numerals={numerals}
                    highlight="transparent"
                    label="الإفطار بعد"
                    className="iftar-countdown"
                    staleAt={redrawAt}
                    onStale={redraw}
                  />
                )}
                {(muted || canMute) && (
                  <button
                    type="button"
                    className={muted ? "mute-btn on" : "mute-btn"}
                    aria-pressed={muted !== null}
                    title={muted ? "إلغاء الكتم" : "الأذان القادم يُعلَن بإشعار فقط"}
                    onClick={() => (muted ? unmuteAdhan(settingsStore) : muteNextAdhan(settingsStore))}
                  >
                    {muted ? "الأذان القادم مكتوم" : "كتم الأذان القادم"}
                  </button>
                )}
              </div>
            )}
            <div className={photo ? "times-card over-photo" : "times-card"}>
              {PRAYER_KEYS.map((event) => {
                const current = event === currentEvent;
                const t = d.times[event];
                const iqamaTime = event === "sunrise" ? null : iqamaOf(event, t, settings.alerts);
                return (
                  <Fragment key={event}>
                    <div
                      className={`time-row${event === "sunrise" ? " dim" : ""}${current ? " current" : ""}`}
                      data-event={event}
                      aria-current={current ? "time" : undefined}
                    >
                      <span className="dot" style={current ? { background: colours.highlight } : undefined} />
                      <span className="name">{prayerDisplayName(event, d.weekday)}</span>
                      {event === "fajr" && imsak !== null && (
                        <span className="side-time imsak-time">الإمساك {formatClock(imsak, display)}</span>
                      )}
                      {iqamaTime !== null && (
                        <span className="side-time iqama-time">الإقامة {formatClock(iqamaTime, display)}</span>
                      )}
                      <span className="time">{Number.isFinite(t) ? formatClock(t, display) : "—"}</span>
                    </div>
                    {night &&
                      NIGHT_AFTER[event].map((k) => (
                        <div key={k} className="time-row dim night" data-event={k}>
                          <span className="dot" />
                          <span className="name">{NIGHT_TIME_NAMES[k]}</span>
                          <span className="time">
                            {Number.isFinite(night[k]) ? formatClock(night[k], display) : "—"}
                          </span>
                        </div>
                      ))}
                  </Fragment>
                );
              })}
            </div>
            {d.polar && <div className="polar-note">{POLAR_NOTES[d.polar]}</div>}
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
