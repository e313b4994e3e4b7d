// The al-Kahf reminder's link: the reader opens the surah where the user's reading of it
// stopped today, or at its start.

import { listenOpenUrl } from "../bridge";
import { KAHF_LINK } from "../alerts";
import { MemoryStore, quranStore, settingsStore, type StampedPosition } from "../state";
import { sameCivilDate } from "../dates";
import { zonedCivilDate } from "../timetable";
import type { QuranTarget } from "./AppShell";

const KAHF = 18;

/** Where al-Kahf opens at `now`: this day's last reading position in it, else its first ayah. */
export function kahfTarget(lastRead: StampedPosition | null, now: number, timeZone: string | undefined): QuranTarget {
  const today = zonedCivilDate(now, timeZone);
  if (lastRead?.surah === KAHF && sameCivilDate(zonedCivilDate(lastRead.at, timeZone), today)) {
    return { surah: KAHF, ayah: lastRead.ayah };
  }
  return { surah: KAHF, ayah: 1 };
}

/** The latest position asked for by a clicked reminder; `requests` counts the clicks. */
export const kahfRequestStore = new MemoryStore<{ target: QuranTarget | null; requests: number }>({
  target: null,
  requests: 0,
});

/** Follows clicked al-Kahf reminders; resolves once listening. */
export function listenKahfLinks(): Promise<() => void> {
  return listenOpenUrl((url) => {
    if (url !== KAHF_LINK) return;
    const target = kahfTarget(quranStore.get().lastRead, Date.now(), settingsStore.get().location?.timeZone);
    kahfRequestStore.set((r) => ({ target, requests: r.requests + 1 }));
  });
}
