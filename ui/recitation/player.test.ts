// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeAudio, deferred, fakeHost, loadRecitation, type FakeHost } from "./testHost";

type Loaded = Awaited<ReturnType<typeof loadRecitation>>;

const SERVER = "https://everyayah.com/data";
const file = (src: string) => src.slice(src.lastIndexOf("/") + 1);

let mod: Loaded;
let audios: FakeAudio[];
// The two elements take turns: the one heard now is the one last started, the other holds
// the next ayah.
const nowEl = () => (audios[1].startedAt > audios[0].startedAt ? audios[1] : audios[0]);
const nextEl = () => (nowEl() === audios[0] ? audios[1] : audios[0]);
let session: {
  metadata: MediaMetadataInit | null;
  playbackState: MediaSessionPlaybackState;
  handlers: Map<string, () => void>;
};

async function setUp(host: FakeHost | null) {
  mod = await loadRecitation(host);
  audios = [];
  session = { metadata: null, playbackState: "none", handlers: new Map() };
  const player = mod.createRecitationPlayer({
    createAudio: () => {
      const a = new FakeAudio();
      audios.push(a);
      return a;
    },
    mediaSession: {
      set metadata(m: MediaMetadata | null) {
        session.metadata = m as MediaMetadataInit | null;
      },
      get metadata() {
        return session.metadata as MediaMetadata | null;
      },
      set playbackState(state: MediaSessionPlaybackState) {
        session.playbackState = state;
      },
      get playbackState() {
        return session.playbackState;
      },
      setActionHandler: (action, handler) => void session.handlers.set(action, handler as () => void),
    },
    makeMetadata: (init) => init as MediaMetadata,
  });
  return player;
}

const player = () => mod.recitationPlayerStore.get();

beforeEach(() => {
  URL.createObjectURL = vi.fn(() => `blob:local/${Math.random()}`);
  URL.revokeObjectURL = vi.fn();
});
afterEach(() => {
  delete window.__NORAVEL__;
  vi.unstubAllGlobals();
});

describe("playlist", () => {
  it.each([
    { surah: 2, start: 1, first: [0, "001001.mp3"], second: [1, "002001.mp3"], length: 287 },
    { surah: 1, start: 1, first: [1, "001001.mp3"], second: [2, "001002.mp3"], length: 7 },
    { surah: 9, start: 1, first: [1, "009001.mp3"], second: [2, "009002.mp3"], length: 129 },
    { surah: 2, start: 5, first: [5, "002005.mp3"], second: [6, "002006.mp3"], length: 282 },
  ])("($surah, $start) plays $length files, then stops", async ({ surah, start, first, second, length }) => {
    const p = await setUp(null);
    await p.playRecitation(surah, start);
    expect(player()).toEqual({ status: "loading", surah, ayah: first[0], reciterId: "alafasy", error: null });
    expect(nowEl().src).toBe(`${SERVER}/Alafasy_128kbps/${first[1]}`);
    expect(nextEl().src).toBe(""); // kept back until heard
    const heard: [number | null, string][] = [];
    while (player().status !== "idle") {
      heard.push([player().ayah, file(nowEl().src)]);
      nowEl().emit("ended");
    }
    expect(heard).toHaveLength(length);
    expect(heard.slice(0, 2)).toEqual([first, second]);
    expect(player()).toMatchObject({ surah: null, ayah: null, reciterId: null });
    expect(nowEl().src).toBe("");
    expect(session.metadata).toBeNull();
  });

  it("names the basmala and the ayah in the now-playing title, in Arabic-Indic digits", async () => {
    const p = await setUp(null);
    mod.settingsStore.set({ numerals: "latn" });
    await p.playRecitation(2, 1);
    expect(session.metadata).toEqual({
      title: "سورة البقرة · البسملة",
      artist: "مشاري راشد العفاسي",
      album: "نورافل — المصحف",
    });
    nowEl().emit("ended");
    expect(session.metadata?.title).toBe("سورة البقرة · الآية ١");
  });
});

describe("gapless turns between the two elements", () => {
  it("loads the next ayah in the other element and starts that same element when the current ends", async () => {
    const p = await setUp(null);
    await p.playRecitation(1, 1);
    for (let ayah = 1; ayah < 7; ayah++) {
      const next = nextEl();
      expect(next.src).toBe(""); // WebKit delays an element that waited loaded: kept back
      nowEl().emit("ended");
      expect(nowEl()).toBe(next); // no new source, no second fetch
      expect(player().ayah).toBe(ayah + 1);
      expect(file(nowEl().played.at(-1)!)).toBe(`00100${ayah + 1}.mp3`);
    }
    // Each streamed file was loaded exactly once.
    expect(audios[0].loads + audios[1].loads).toBe(7);
  });

  it("follows only the element heard: events of the one preparing the next ayah change nothing", async () => {
    const p = await setUp(null);
    await p.playRecitation(1, 3);
    nowEl().emit("playing");
    for (const event of ["playing", "waiting", "pause", "ended"]) nextEl().emit(event);
    expect(player()).toMatchObject({ status: "playing", ayah: 3 });
    nextEl().emit("error"); // the next ayah already failed: it is loaded again when its turn comes
    nowEl().emit("ended");
    expect(player()).toMatchObject({ ayah: 4, error: null });
    expect(file(nowEl().src)).toBe("001004.mp3");
  });

  it("prepares a downloaded next ayah as a Blob before the current ends", async () => {
    const host = fakeHost({ recitation_paths: (a) => (a.files as string[]).map((f) => `/data/alafasy/${f}`) });
    const p = await setUp(host);
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => ({ ok: true, status: 200, blob: async () => new Blob(["mp3"]) })),
    );
    await p.playRecitation(1, 6);
    await vi.waitFor(() => expect(URL.createObjectURL).toHaveBeenCalledTimes(2));
    const prepared = nextEl();
    nowEl().emit("ended");
    expect(nowEl()).toBe(prepared);
    expect(nowEl().src).toMatch(/^blob:/); // given at once, no read after the end
    expect(player().ayah).toBe(7);
  });
});

describe("practice", () => {
  const practice = (choice: Partial<Loaded["DEFAULT_PRACTICE"]>) =>
    mod.quranStore.set({ practice: { ...mod.DEFAULT_PRACTICE, ...choice } });

  // The ayah heard at each hearing until the recitation stops (at most `limit` hearings).
  function hearings(limit = 40): number[] {
    const heard: number[] = [];
    while (player().status !== "idle" && heard.length < limit) {
      heard.push(player().ayah!);
      nowEl().emit("ended");
    }
    return heard;
  }

  it.each([
    { name: "each ayah three times", choice: { ayahRepeat: 3 }, start: 6, heard: [6, 6, 6, 7, 7, 7] },
    {
      name: "a range twice, then stop",
      choice: { range: { surah: 1, from: 2, to: 3 }, rangeRepeat: 2 },
      start: 5,
      heard: [2, 3, 2, 3],
    },
    {
      name: "a range twice, then the rest of the surah",
      choice: { range: { surah: 1, from: 2, to: 3 }, rangeRepeat: 2, after: "surah" as const },
      start: 1,
      heard: [2, 3, 2, 3, 4, 5, 6, 7],
    },
    {
      name: "each ayah twice within a range heard twice",
      choice: { ayahRepeat: 2, range: { surah: 1, from: 6, to: 7 }, rangeRepeat: 2 },
      start: 1,
      heard: [6, 6, 7, 7, 6, 6, 7, 7],
    },
    {
      name: "a range of another surah: the whole surah once",
      choice: { range: { surah: 2, from: 2, to: 3 }, rangeRepeat: 3 },
      start: 5,
      heard: [5, 6, 7],
    },
  ])("repeats: $name", async ({ choice, start, heard }) => {
    const p = await setUp(null);
    practice(choice);
    await p.playRecitation(1, start);
    expect(hearings()).toEqual(heard);
    expect(player().status).toBe("idle");
  });

  it.each([
    { name: "an ayah", choice: { ayahRepeat: 0 }, heard: Array(40).fill(7) },
    {
      name: "a range",
      choice: { range: { surah: 1, from: 6, to: 7 }, rangeRepeat: 0 },
      heard: Array.from({ length: 40 }, (_, i) => 6 + (i % 2)),
    },
  ])("repeats $name without end until stopped", async ({ choice, heard }) => {
    const p = await setUp(null);
    practice(choice);
    await p.playRecitation(1, 7);
    expect(hearings(40)).toEqual(heard);
    expect(player().status).not.toBe("idle");
    p.stopRecitation();
    expect(player().status).toBe("idle");
  });

  it("starts the range again in the other element, loaded afresh rather than replayed from its end", async () => {
    const p = await setUp(null);
    practice({ range: { surah: 1, from: 3, to: 4 }, rangeRepeat: 2 });
    await p.playRecitation(1, 1);
    const heard = nowEl();
    heard.emit("ended");
    expect(player().ayah).toBe(4);
    const prepared = nextEl();
    expect(prepared).toBe(heard);
    expect(prepared.src).toBe(""); // released once heard; its source waits for its turn
    nowEl().emit("ended");
    expect(nowEl()).toBe(prepared);
    expect(file(prepared.src)).toBe("001003.mp3");
    expect(player().ayah).toBe(3);
    nowEl().emit("ended");
    expect(nextEl().src).toBe(""); // the last hearing of the range: nothing after it
  });

  it("waits the chosen pause before each repetition, and a stop cancels the wait", async () => {
    vi.useFakeTimers();
    const p = await setUp(null);
    practice({ ayahRepeat: 2, pauseSeconds: 3 });
    await p.playRecitation(1, 6);
    const el = nowEl();
    nowEl().emit("ended");
    vi.advanceTimersByTime(2999);
    expect(el.played).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(el.played).toHaveLength(2);
    nowEl().emit("ended"); // the second hearing: on to the next ayah at once
    expect(player().ayah).toBe(7);
    nowEl().emit("ended");
    p.stopRecitation();
    vi.advanceTimersByTime(10_000);
    expect(player().status).toBe("idle");
    expect(audios.map((a) => a.src)).toEqual(["", ""]);
    vi.useRealTimers();
  });

  it("stops when the sleep timer runs out, and a new start sets it afresh", async () => {
    vi.useFakeTimers();
    const p = await setUp(null);
    practice({ sleepMinutes: 15, ayahRepeat: 0 });
    await p.playRecitation(1, 1);
    vi.advanceTimersByTime(10 * 60_000);
    await p.playRecitation(1, 1);
    vi.advanceTimersByTime(10 * 60_000);
    expect(player().status).not.toBe("idle");
    vi.advanceTimersByTime(5 * 60_000);
    expect(player().status).toBe("idle");
    vi.useRealTimers();
  });
});

describe("stepping and the element's events", () => {
  it("stops on next from the last ayah, and replays the first on previous", async () => {
    const p = await setUp(null);
    await p.playRecitation(1, 6);
    p.stepAyah(-1);
    expect(nowEl().played.map(file)).toEqual(["001006.mp3", "001006.mp3"]);
    expect(player().ayah).toBe(6);
    p.stepAyah(1);
    expect(player().ayah).toBe(7);
    expect(nextEl().src).toBe(""); // nothing left to fetch ahead
    p.stepAyah(1);
    expect(player().status).toBe("idle");
    expect(nowEl().src).toBe("");
  });

  it("follows playing, waiting and pause; an ended element is not paused", async () => {
    const p = await setUp(null);
    await p.playRecitation(112, 1);
    nowEl().emit("playing");
    expect(player().status).toBe("playing");
    p.togglePause();
    expect(nowEl().paused).toBe(true);
    nowEl().emit("pause");
    expect(player().status).toBe("paused");
    p.togglePause();
    expect(nowEl().paused).toBe(false);
    nowEl().emit("waiting");
    expect(player().status).toBe("loading");
    nowEl().emit("playing");
    nowEl().ended = true;
    nowEl().emit("pause");
    expect(player().status).toBe("playing");
  });

  it.each([
    { name: "one failure", fails: [2], heard: [0, 1, 3, 4], note: "تعذّر تشغيل الآية ٢، فتابعت التلاوة بعدها." },
    { name: "two in a row", fails: [2, 3], heard: [0, 1, 4], note: "تعذّر تشغيل الآية ٣، فتابعت التلاوة بعدها." },
    { name: "three in a row", fails: [2, 3, 4], heard: [0, 1], note: null },
    { name: "two, then two apart", fails: [1, 2, 4], heard: [0, 3], note: "تعذّر تشغيل الآية ٤، فتابعت التلاوة بعدها." },
  ])("passes over an ayah that fails ($name), and stops only after three in a row", async ({ fails, heard, note }) => {
    const p = await setUp(null);
    await p.playRecitation(112, 1); // the basmala, then four ayahs
    const played: number[] = [];
    let lastNote: string | null = null;
    while (player().status !== "idle") {
      const ayah = player().ayah!;
      if (fails.includes(ayah)) {
        nowEl().emit("error");
        if (player().error) lastNote = player().error;
        continue;
      }
      nowEl().emit("playing");
      played.push(ayah);
      nowEl().emit("ended");
    }
    expect(played).toEqual(heard);
    if (note === null) {
      expect(player().error).toBe("تعذّر تشغيل التلاوة. تأكد من الاتصال بالإنترنت أو حمّل السورة.");
      expect(mod.recitationErrorSurahStore.get().surah).toBe(112);
    } else {
      expect(lastNote).toBe(note);
    }
  });

  it("keeps a skip note for a few seconds while the next ayah plays, then drops it", async () => {
    vi.useFakeTimers();
    const p = await setUp(null);
    mod.settingsStore.set({ numerals: "latn" });
    await p.playRecitation(112, 2);
    nowEl().emit("error");
    expect(player()).toMatchObject({ ayah: 3, error: "تعذّر تشغيل الآية 2، فتابعت التلاوة بعدها." });
    nowEl().emit("playing");
    expect(player().error).toBe("تعذّر تشغيل الآية 2، فتابعت التلاوة بعدها.");
    vi.advanceTimersByTime(mod.SKIP_NOTE_MS);
    expect(player()).toMatchObject({ status: "playing", ayah: 3, error: null });
    vi.useRealTimers();
  });

  it("clears a stopping error when the next recitation plays; an idle player ignores its elements", async () => {
    const p = await setUp(null);
    await p.playRecitation(112, 2);
    for (let i = 0; i < 3; i++) nowEl().emit("error");
    expect(player()).toMatchObject({ status: "idle", surah: null, ayah: null, reciterId: null });
    expect(player().error).toMatch(/^تعذّر تشغيل التلاوة/);
    expect(audios.map((a) => a.src)).toEqual(["", ""]);
    nowEl().emit("error");
    p.stopRecitation();
    expect(player().error).not.toBeNull();
    await p.playRecitation(112, 2);
    expect(player().error).toBeNull();
    expect(mod.recitationErrorSurahStore.get().surah).toBeNull();
  });

  it("answers the media keys", async () => {
    const p = await setUp(null);
    await p.playRecitation(1, 1);
    session.handlers.get("nexttrack")!();
    expect(player().ayah).toBe(2);
    session.handlers.get("previoustrack")!();
    expect(player().ayah).toBe(1);
    session.handlers.get("pause")!();
    expect(nowEl().paused).toBe(true);
    session.handlers.get("play")!();
    expect(nowEl().paused).toBe(false);
    session.handlers.get("stop")!();
    expect(player().status).toBe("idle");
  });

  it("plays on play and pauses on pause whatever the state, and tells the desktop the state", async () => {
    const p = await setUp(null);
    session.handlers.get("play")!(); // nothing to play yet
    expect(audios.every((a) => a.played.length === 0)).toBe(true);
    await p.playRecitation(1, 1);
    nowEl().emit("playing");
    expect(session.playbackState).toBe("playing");
    session.handlers.get("play")!(); // a second play keeps it playing
    expect(nowEl().paused).toBe(false);
    session.handlers.get("pause")!();
    nowEl().emit("pause");
    expect([nowEl().paused, player().status, session.playbackState]).toEqual([true, "paused", "paused"]);
    session.handlers.get("pause")!(); // a second pause keeps it paused
    expect(nowEl().paused).toBe(true);
    session.handlers.get("play")!();
    nowEl().emit("playing");
    expect([nowEl().paused, player().status, session.playbackState]).toEqual([false, "playing", "playing"]);
    session.handlers.get("stop")!();
    expect([player().status, session.playbackState, session.metadata]).toEqual(["idle", "none", null]);
  });
});

describe("reciters", () => {
  it("restarts from the current ayah with a newly chosen reciter, and only while something plays", async () => {
    const p = await setUp(null);
    p.replayWithSelectedReciter();
    expect(nowEl().played).toEqual([]);
    await p.playRecitation(2, 9);
    nowEl().emit("ended");
    nowEl().emit("playing");
    p.togglePause();
    nowEl().emit("pause");
    mod.quranStore.set({ reciterId: "husary" });
    p.replayWithSelectedReciter();
    await vi.waitFor(() => expect(nowEl().src).toBe(`${SERVER}/Husary_128kbps/002010.mp3`));
    expect(player()).toMatchObject({ surah: 2, ayah: 10, reciterId: "husary" });
  });

  it("plays the default reciter's files for an unknown stored id but keeps the id", async () => {
    const host = fakeHost({ recitation_paths: (a) => (a.files as string[]).map(() => null) });
    const p = await setUp(host);
    mod.quranStore.set({ reciterId: "retired-reciter" });
    await p.playRecitation(1, 1);
    expect(nowEl().src).toBe(`${SERVER}/Alafasy_128kbps/001001.mp3`);
    expect(player().reciterId).toBe("retired-reciter");
    expect(host.calls("recitation_paths")[0]).toMatchObject({ reciter: "retired-reciter" });
    expect(session.metadata?.artist).toBe("مشاري راشد العفاسي");
  });
});

describe("files on disk", () => {
  it("plays downloaded files from disk and the missing one from the server", async () => {
    const host = fakeHost({
      recitation_paths: (a) => (a.files as string[]).map((f) => (f === "001006.mp3" ? null : `/data/alafasy/${f}`)),
    });
    const p = await setUp(host);
    const fetched: string[] = [];
    vi.stubGlobal(
      "fetch",
      vi.fn(async (url: string) => {
        fetched.push(url);
        return { ok: true, status: 200, blob: async () => new Blob(["mp3"]) };
      }),
    );
    await p.playRecitation(1, 5);
    expect(host.calls("recitation_paths")).toEqual([
      { reciter: "alafasy", files: ["001005.mp3", "001006.mp3", "001007.mp3"] },
    ]);
    await vi.waitFor(() => expect(nowEl().src).toMatch(/^blob:/));
    const first = nowEl().src;
    expect(fetched).toEqual([mod.localFileUrl("/data/alafasy/001005.mp3")]);
    nowEl().emit("ended");
    expect(nowEl().src).toBe(`${SERVER}/Alafasy_128kbps/001006.mp3`);
    // The next file is on disk: read into a Blob while this one plays.
    await vi.waitFor(() => expect(URL.createObjectURL).toHaveBeenCalledTimes(2));
    expect(URL.revokeObjectURL).toHaveBeenCalledWith(first);
    expect(fetched[1]).toBe(mod.localFileUrl("/data/alafasy/001007.mp3"));
    nowEl().emit("ended");
    expect(nowEl().src).toMatch(/^blob:/);
    p.stopRecitation();
    expect(URL.revokeObjectURL).toHaveBeenCalledTimes(2);
  });

  it("streams everything when the host cannot list the files", async () => {
    const p = await setUp(fakeHost({ recitation_paths: () => Promise.reject("invalid reciter") }));
    await p.playRecitation(1, 1);
    expect(nowEl().src).toBe(`${SERVER}/Alafasy_128kbps/001001.mp3`);
  });

  it("reports a downloaded file that cannot be read like any failed file", async () => {
    const p = await setUp(fakeHost({ recitation_paths: (a) => (a.files as string[]).map((f) => `/gone/${f}`) }));
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => ({ ok: false, status: 404 })),
    );
    await p.playRecitation(1, 1);
    await vi.waitFor(() => expect(player().error).toMatch(/^تعذّر تشغيل التلاوة/));
    expect(player().status).toBe("idle");
  });

  it("installs only the newest of two quick starts", async () => {
    const answers = [deferred<null[]>(), deferred<null[]>()];
    let asked = 0;
    const p = await setUp(fakeHost({ recitation_paths: () => answers[asked++].promise }));
    const first = p.playRecitation(2, 1);
    const second = p.playRecitation(3, 1);
    answers[1].resolve(Array(201).fill(null));
    await second;
    answers[0].resolve(Array(287).fill(null));
    await first;
    expect(nowEl().played.map(file)).toEqual(["001001.mp3"]);
    expect(player()).toMatchObject({ surah: 3, ayah: 0 });
    nowEl().emit("ended");
    expect(nowEl().src).toBe(`${SERVER}/Alafasy_128kbps/003001.mp3`);
  });

  it("lets a stop cancel a start still looking up its files", async () => {
    const answer = deferred<null[]>();
    const p = await setUp(fakeHost({ recitation_paths: () => answer.promise }));
    const start = p.playRecitation(1, 1);
    p.stopRecitation();
    answer.resolve(Array(7).fill(null));
    await start;
    expect(nowEl().played).toEqual([]);
    expect(player().status).toBe("idle");
  });
});

describe("server", () => {
  const silentFiles = (a: Record<string, unknown>) => (a.files as string[]).map(() => null);

  it.each([
    { answer: "http://127.0.0.1:8431", streams: "http://127.0.0.1:8431/data" },
    { answer: "https://mirror.example:8443", streams: "https://mirror.example:8443/data" },
    { answer: "javascript:alert(1)//", streams: SERVER },
    { answer: true, streams: SERVER },
  ])("streams from the host's server when it names $answer", async ({ answer, streams }) => {
    const host = fakeHost({ recitation_paths: silentFiles });
    host.plugin.mockImplementation(async (name) => (name === "recitation:server" ? answer : true));
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const p = await setUp(host);
    await p.playRecitation(2, 1);
    expect(nowEl().src).toBe(`${streams}/Alafasy_128kbps/001001.mp3`);
    nowEl().emit("ended");
    expect(nowEl().src).toBe(`${streams}/Alafasy_128kbps/002001.mp3`);
    await p.playRecitation(1, 3);
    expect(nowEl().src).toBe(`${streams}/Alafasy_128kbps/001003.mp3`);
    // Asked once per page, with a trace when the answer could not be used.
    expect(host.plugin.mock.calls.filter(([name]) => name === "recitation:server")).toHaveLength(1);
    expect(warn).toHaveBeenCalledTimes(streams === SERVER ? 1 : 0);
    warn.mockRestore();
  });

  it("streams from the public server when the host cannot say", async () => {
    const host = fakeHost({ recitation_paths: silentFiles });
    host.plugin.mockImplementation(async () => Promise.reject("unknown shell service: recitation:server"));
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const p = await setUp(host);
    await p.playRecitation(1, 1);
    expect(nowEl().src).toBe(`${SERVER}/Alafasy_128kbps/001001.mp3`);
    expect(warn).toHaveBeenCalledOnce();
    warn.mockRestore();
  });
});
