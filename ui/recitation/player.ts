import { localFileObjectUrl } from "../bridge";
import { surahInfo, hasBismillah } from "../quran";
import { MemoryStore, quranStore, recitationPlayerStore, settingsStore } from "../state";
import { toNumerals } from "../timetable";
import { localRecitationPaths } from "./downloads";
import { ayahFileName, ayahUrl, reciterById } from "./reciters";
import { recitationServerBase } from "./server";

export const PLAYBACK_ERROR = "تعذّر تشغيل التلاوة. تأكد من الاتصال بالإنترنت أو حمّل السورة.";
export const NOW_PLAYING_ALBUM = "نورافل — المصحف";

/** The part of an audio element the player uses. */
export interface AudioLike extends EventTarget {
  preload: string;
  src: string;
  currentTime: number;
  readonly paused: boolean;
  readonly ended: boolean;
  play(): Promise<void> | void;
  pause(): void;
  load(): void;
  removeAttribute(name: string): void;
}

interface MediaSessionLike {
  metadata: MediaMetadata | null;
  /** What the desktop's player controls show; "none" once the recitation stops. */
  playbackState?: MediaSessionPlaybackState;
  setActionHandler(action: MediaSessionAction, handler: MediaSessionActionHandler | null): void;
}

export interface PlayerDeps {
  createAudio(): AudioLike;
  mediaSession?: MediaSessionLike | null;
  /** Builds now-playing metadata; absent where the web view has none. */
  makeMetadata?: ((init: MediaMetadataInit) => MediaMetadata) | null;
}

interface Entry {
  ayah: number;
  /** Server URL, or the downloaded copy's path on disk. */
  url: string;
  path: string | null;
}

export interface RecitationPlayer {
  playRecitation(surah: number, startAyah: number): Promise<void>;
  togglePause(): void;
  stepAyah(delta: number): void;
  stopRecitation(): void;
  replayWithSelectedReciter(): void;
}

/** Title shown by the system's now-playing display; digits always Arabic-Indic. */
export function nowPlayingTitle(surah: number, ayah: number): string {
  const where = ayah === 0 ? "البسملة" : `الآية ${toNumerals(ayah, "arab")}`;
  return `سورة ${surahInfo(surah).name} · ${where}`;
}

/** A note about one ayah that could not be played and was passed over. */
export function skippedAyahNote(ayah: number, numerals: "arab" | "latn"): string {
  return ayah === 0
    ? "تعذّر تشغيل البسملة، فتابعت التلاوة بعدها."
    : `تعذّر تشغيل الآية ${toNumerals(ayah, numerals)}، فتابعت التلاوة بعدها.`;
}

/** Ayahs in a row that may fail before the recitation stops. */
export const MAX_FAILURES_IN_A_ROW = 3;
/** How long the note about a passed-over ayah stays. */
export const SKIP_NOTE_MS = 6000;

/** One of the two audio elements and what it holds. */
interface Slot {
  el: AudioLike;
  /** The playlist index it holds, or -1. */
  index: number;
  objectUrl: string | null;
  /** The source is known (a local file's Blob arrives later). */
  loaded: boolean;
  /**
   * A source kept back until the slot is heard: WebKit delays an element that waited loaded
   * in the background by about as long as it waited.
   */
  pendingSrc: string | null;
  failed: boolean;
  /** Which load a Blob still being read belongs to. */
  token: number;
}

/** The surah a recitation error belongs to: the bars of other surahs do not show it. */
export const recitationErrorSurahStore = new MemoryStore<{ surah: number | null }>({ surah: null });

export function createRecitationPlayer(deps: PlayerDeps): RecitationPlayer {
  // Two elements take turns: while one plays, the other holds the next ayah (a downloaded
  // file already read into a Blob), so the next starts as soon as the current ends.
  const slots: Slot[] = [0, 1].map(() => {
    const el = deps.createAudio();
    el.preload = "auto";
    return { el, index: -1, objectUrl: null, loaded: false, pendingSrc: null, failed: false, token: 0 };
  });
  let current = slots[0];
  const session = deps.mediaSession ?? null;

  let playlist: Entry[] = [];
  let index = 0;
  let generation = 0;
  let loadToken = 0;
  let failuresInARow = 0;
  let noteTimer: ReturnType<typeof setTimeout> | null = null;
  // Practice: hearings of the current ayah and of the range so far, the range's bounds in
  // the playlist (-1 without a range), the pause before a repetition and the sleep timer.
  let plays = 0;
  let rangePlays = 0;
  let rangeStart = -1;
  let rangeEnd = -1;
  let pauseTimer: ReturnType<typeof setTimeout> | null = null;
  let sleepTimer: ReturnType<typeof setTimeout> | null = null;
  const practice = () => quranStore.get().practice;

  const patch = recitationPlayerStore.set;
  const status = () => recitationPlayerStore.get().status;
  const standby = () => (current === slots[0] ? slots[1] : slots[0]);

  // Releases an element's stream; removing the attribute (not src = "") raises no error event.
  function release(slot: Slot): void {
    slot.el.pause();
    slot.el.removeAttribute("src");
    slot.el.load();
    if (slot.objectUrl) URL.revokeObjectURL(slot.objectUrl);
    slot.objectUrl = null;
    slot.index = -1;
    slot.loaded = false;
    slot.pendingSrc = null;
    slot.failed = false;
    slot.token = 0;
  }

  function setMetadata(entry: Entry | null): void {
    if (!session) return;
    const player = recitationPlayerStore.get();
    if (!entry || player.surah === null || !deps.makeMetadata) {
      session.metadata = null;
      return;
    }
    session.metadata = deps.makeMetadata({
      title: nowPlayingTitle(player.surah, entry.ayah),
      artist: reciterById(player.reciterId).name,
      album: NOW_PLAYING_ALBUM,
    });
  }

  function start(slot: Slot): void {
    try {
      Promise.resolve(slot.el.play()).catch(() => undefined); // the element's events report the outcome
    } catch {
      // refused synchronously: same as above
    }
  }

  // Gives the element its kept-back source and starts it.
  function attach(slot: Slot): void {
    if (slot.pendingSrc !== null) {
      slot.el.src = slot.pendingSrc;
      slot.pendingSrc = null;
      slot.el.load();
    }
    start(slot);
  }

  function clearNote(): void {
    if (noteTimer !== null) clearTimeout(noteTimer);
    noteTimer = null;
  }

  // Loads playlist entry i into the slot; a current slot starts playing once loaded.
  function load(slot: Slot, i: number): void {
    release(slot);
    const entry = playlist[i];
    slot.index = i;
    const token = ++loadToken;
    slot.token = token;
    const ready = (src: string) => {
      slot.loaded = true;
      slot.pendingSrc = src;
      if (slot === current) attach(slot);
    };
    if (entry.path === null) {
      ready(entry.url);
      return;
    }
    // A downloaded file reaches the element as a Blob: audio cannot play the local scheme.
    localFileObjectUrl(entry.path).then(
      (url) => {
        if (slot.token !== token) {
          URL.revokeObjectURL(url); // the slot moved on meanwhile
          return;
        }
        slot.objectUrl = url;
        ready(url);
      },
      () => {
        if (slot.token !== token) return;
        slot.failed = true;
        if (slot === current) failed();
      },
    );
  }

  // The entry heard after the current one's last hearing, or -1.
  function upcoming(): number {
    const { rangeRepeat, after } = practice();
    if (index === rangeEnd) {
      if (rangeRepeat === 0 || rangePlays + 1 < rangeRepeat) return rangeStart;
      if (after === "range") return -1;
    }
    return index + 1 < playlist.length ? index + 1 : -1;
  }

  function cancelPause(): void {
    if (pauseTimer !== null) clearTimeout(pauseTimer);
    pauseTimer = null;
  }

  // Waits the chosen pause before a repetition; a step, a new start or a stop cancels it.
  function afterPause(then: () => void): void {
    const seconds = practice().pauseSeconds;
    if (seconds <= 0) {
      then();
      return;
    }
    pauseTimer = setTimeout(() => {
      pauseTimer = null;
      then();
    }, seconds * 1000);
  }

  function onEnded(): void {
    const { ayahRepeat, rangeRepeat, after } = practice();
    plays += 1;
    if (ayahRepeat === 0 || plays < ayahRepeat) {
      afterPause(() => {
        current.el.currentTime = 0;
        start(current);
      });
      return;
    }
    if (index === rangeEnd) {
      rangePlays += 1;
      if (rangeRepeat === 0 || rangePlays < rangeRepeat) {
        afterPause(() => {
          index = rangeStart;
          playCurrent();
        });
        return;
      }
      if (after === "range") {
        stopRecitation();
        return;
      }
    }
    stepAyah(1);
  }

  function playCurrent(): void {
    const entry = playlist[index];
    plays = 0;
    cancelPause();
    patch({ status: "loading", ayah: entry.ayah });
    const next = standby();
    if (next.index === index && !next.failed) {
      // Prepared while the previous ayah played. The element left behind has been heard (or
      // cut short): should its ayah come again, as when a range starts over, it is loaded
      // afresh rather than replayed from its end.
      current.el.pause();
      current.index = -1;
      current = next;
      if (current.loaded) attach(current);
    } else {
      load(current, index);
    }
    setMetadata(entry);
    const other = standby();
    const then = upcoming();
    if (then >= 0 && then !== index) {
      if (other.index !== then) load(other, then);
    } else {
      release(other);
    }
  }

  function failed(): void {
    if (status() === "idle") return;
    failuresInARow += 1;
    const entry = playlist[index];
    if (failuresInARow >= MAX_FAILURES_IN_A_ROW || !entry) {
      const { surah } = recitationPlayerStore.get();
      stopRecitation();
      recitationErrorSurahStore.set({ surah });
      patch({ error: PLAYBACK_ERROR });
      return;
    }
    // One ayah that cannot be fetched does not end the recitation: say which, go on.
    const note = skippedAyahNote(entry.ayah, settingsStore.get().numerals);
    clearNote();
    noteTimer = setTimeout(() => {
      noteTimer = null;
      if (recitationPlayerStore.get().error === note) patch({ error: null });
    }, SKIP_NOTE_MS);
    const { surah } = recitationPlayerStore.get();
    stepAyah(1);
    if (status() === "idle") recitationErrorSurahStore.set({ surah }); // it was the last ayah
    patch({ error: note });
  }

  async function playRecitation(surah: number, startAyah: number): Promise<void> {
    const reciterId = quranStore.get().reciterId;
    const reciter = reciterById(reciterId);
    const mine = ++generation;
    cancelPause();
    const { range, sleepMinutes } = practice();
    const count = surahInfo(surah).ayahs;
    // A range of this surah starts at its first ayah, wherever the reader is.
    const inRange = range !== null && range.surah === surah && range.to <= count;
    const first = inRange ? range.from : startAyah;
    const ayahs: number[] = [];
    if (first === 1 && hasBismillah(surah)) ayahs.push(0);
    for (let n = first; n <= count; n++) ayahs.push(n);
    rangeStart = inRange ? ayahs.indexOf(range.from) : -1;
    rangeEnd = inRange ? ayahs.indexOf(range.to) : -1;
    rangePlays = 0;
    if (sleepTimer !== null) clearTimeout(sleepTimer);
    sleepTimer = sleepMinutes > 0 ? setTimeout(stopRecitation, sleepMinutes * 60_000) : null;
    // Whatever played stops now rather than after the files are looked up.
    playlist = [];
    index = 0;
    failuresInARow = 0;
    clearNote();
    for (const slot of slots) release(slot);
    patch({ status: "loading", surah, ayah: ayahs[0], reciterId, error: null });
    recitationErrorSurahStore.set({ surah: null });
    const files = ayahs.map((n) => (n === 0 ? ayahFileName(1, 1) : ayahFileName(surah, n)));
    const [paths, base] = await Promise.all([localRecitationPaths(reciterId, files), recitationServerBase()]);
    if (mine !== generation) return; // a newer start or a stop won
    playlist = ayahs.map((n, i) => ({
      ayah: n,
      path: paths[i],
      url: paths[i] ?? (n === 0 ? ayahUrl(reciter, 1, 1, base) : ayahUrl(reciter, surah, n, base)),
    }));
    index = 0;
    if (playlist.length) playCurrent();
  }

  function stepAyah(delta: number): void {
    if (!playlist.length) return;
    const target = index + delta;
    if (target >= playlist.length) {
      stopRecitation();
      return;
    }
    index = Math.max(0, target);
    if (delta <= 0) standby().index = -1; // replaying or going back: load afresh
    playCurrent();
  }

  function resume(): void {
    if (status() === "idle" || !current.el.paused) return;
    try {
      Promise.resolve(current.el.play()).catch(() => undefined);
    } catch {
      // refused: the element stays paused
    }
  }

  function pause(): void {
    if (status() === "idle" || current.el.paused) return;
    current.el.pause();
  }

  function togglePause(): void {
    if (current.el.paused) resume();
    else pause();
  }

  function setPlaybackState(state: MediaSessionPlaybackState): void {
    if (session && "playbackState" in session) session.playbackState = state;
  }

  function stopRecitation(): void {
    ++generation;
    playlist = [];
    index = 0;
    failuresInARow = 0;
    cancelPause();
    if (sleepTimer !== null) clearTimeout(sleepTimer);
    sleepTimer = null;
    rangeStart = rangeEnd = -1;
    for (const slot of slots) release(slot);
    if (session) session.metadata = null;
    setPlaybackState("none");
    patch({ status: "idle", surah: null, ayah: null, reciterId: null });
  }

  function replayWithSelectedReciter(): void {
    const { surah, ayah } = recitationPlayerStore.get();
    if (surah === null || ayah === null || status() === "idle") return;
    void playRecitation(surah, Math.max(1, ayah));
  }

  for (const slot of slots) {
    // Only the element being heard speaks for the player; the other only prepares.
    const el = slot.el;
    el.addEventListener("ended", () => {
      if (slot === current && slot.index === index) onEnded();
    });
    el.addEventListener("playing", () => {
      if (slot !== current) return;
      failuresInARow = 0;
      const { error } = recitationPlayerStore.get();
      setPlaybackState("playing");
      patch(noteTimer !== null && error !== null ? { status: "playing" } : { status: "playing", error: null });
    });
    el.addEventListener("waiting", () => {
      if (slot === current) patch({ status: "loading" });
    });
    el.addEventListener("pause", () => {
      if (slot === current && !el.ended && status() !== "idle") {
        setPlaybackState("paused");
        patch({ status: "paused" });
      }
    });
    el.addEventListener("error", () => {
      if (slot.index < 0) return; // a released element
      slot.failed = true;
      if (slot === current && slot.index === index) failed();
    });
  }

  if (session) {
    // Play and pause from the desktop say what they want, whatever the state: a second
    // "play" must not pause.
    const handlers: [MediaSessionAction, () => void][] = [
      ["play", resume],
      ["pause", pause],
      ["nexttrack", () => stepAyah(1)],
      ["previoustrack", () => stepAyah(-1)],
      ["stop", stopRecitation],
    ];
    for (const [action, handler] of handlers) {
      try {
        session.setActionHandler(action, handler);
      } catch {
        // an action this web view does not know
      }
    }
  }

  return { playRecitation, togglePause, stepAyah, stopRecitation, replayWithSelectedReciter };
}
