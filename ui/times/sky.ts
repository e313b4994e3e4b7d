import type { PrayerTheme } from "../timetable";

export type SkyTheme = PrayerTheme;

export interface SkyColours {
  sky: [string, string, string, string];
  overlay: [string, string, string];
  highlight: string;
}

export const SKY_THEME_ORDER: readonly SkyTheme[] = ["fajr", "dhuhr", "asr", "maghrib", "isha"];

export const SKY_THEMES: Record<SkyTheme, SkyColours> = {
  fajr: {
    sky: ["#1B2A5C", "#5A5FA8", "#E99A8B", "#FBD3A0"],
    overlay: ["rgba(27,42,92,0.55)", "rgba(27,42,92,0.1)", "rgba(27,42,92,0.75)"],
    highlight: "#FFD9A0",
  },
  dhuhr: {
    sky: ["#0F6FD1", "#3FA2EC", "#FFD27A", "#FF9E3D"],
    overlay: ["rgba(10,60,120,0.5)", "rgba(10,60,120,0.05)", "rgba(90,40,0,0.65)"],
    highlight: "#FFE08A",
  },
  asr: {
    sky: ["#3C7A89", "#7FB3B5", "#E6D3A3", "#D9A86C"],
    overlay: ["rgba(30,70,80,0.5)", "rgba(30,70,80,0.05)", "rgba(40,40,30,0.7)"],
    highlight: "#F6E2A8",
  },
  maghrib: {
    sky: ["#2B1B4F", "#8E3B6B", "#E8594A", "#FDB15C"],
    overlay: ["rgba(43,27,79,0.55)", "rgba(142,59,107,0.1)", "rgba(30,10,30,0.75)"],
    highlight: "#FFB37A",
  },
  isha: {
    sky: ["#050816", "#0D1533", "#1A2556", "#2A3570"],
    overlay: ["rgba(5,8,22,0.6)", "rgba(5,8,22,0.2)", "rgba(5,8,22,0.8)"],
    highlight: "#AFC3FF",
  },
};

// Where dates and the sky are computed while the user has not picked a city.
export const DEFAULT_PLACE = {
  cityId: "makkah",
  name: "مكة المكرمة",
  latitude: 21.4225,
  longitude: 39.8262,
  country: "SA",
  timeZone: "Asia/Riyadh",
} as const;

/** CSS background for a theme, over a picture when one is given. */
export function skyBackground(theme: SkyTheme, pictureUrl: string | null): string {
  const c = SKY_THEMES[theme];
  if (pictureUrl) {
    return `linear-gradient(to bottom, ${c.overlay.join(", ")}), url("${pictureUrl}") center / cover no-repeat`;
  }
  return `linear-gradient(to bottom, ${c.sky.join(", ")})`;
}

// The sun's altitude below which the sky is night, degrees (astronomical twilight ends).
const NIGHT_ALTITUDE = -18;
// The altitude of sunrise and sunset with refraction and the sun's half-width, degrees.
const HORIZON_ALTITUDE = -50 / 60;

/**
 * The sky by the sun's real altitude, for days whose times come from a polar-circle rule:
 * the prayer in force may then be "dhuhr" while the sun stays below the horizon.
 * `rising` says whether the sun is climbing; `byPrayer` is the theme of the prayer in force.
 */
export function skyThemeBySun(altitude: number, rising: boolean, byPrayer: SkyTheme): SkyTheme {
  if (altitude <= NIGHT_ALTITUDE) return "isha";
  if (altitude <= HORIZON_ALTITUDE) return rising ? "fajr" : "maghrib";
  if (byPrayer === "dhuhr" || byPrayer === "asr") return byPrayer;
  return rising ? "dhuhr" : "asr";
}
