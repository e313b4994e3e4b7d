// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { FakeAudio, fakeHost, loadRecitation } from "./testHost";

afterEach(() => {
  delete window.__NORAVEL__;
  vi.restoreAllMocks();
});

const PLAYING = "يُتلى الآن: سورة الكوثر بصوت مشاري راشد العفاسي";
const PAUSED = "التلاوة متوقفة مؤقتاً: سورة الكوثر بصوت مشاري راشد العفاسي";

async function linked() {
  const host = fakeHost({
    recitation_paths: (a) => (a.files as string[]).map(() => null),
    set_recitation_status: () => null,
  });
  const mod = await loadRecitation(host);
  const { linkRecitationToHost, trayRecitationText } = await import("./hostLink");
  const audios: FakeAudio[] = [];
  const player = mod.createRecitationPlayer({
    createAudio: () => {
      const a = new FakeAudio();
      audios.push(a);
      return a;
    },
  });
  const stop = vi.fn(player.stopRecitation);
  const unlink = linkRecitationToHost(stop);
  await vi.waitFor(() => expect(host.listen).toHaveBeenCalledWith("recitation-stop", expect.any(Function)));
  const heard = () => (audios[1].startedAt > audios[0].startedAt ? audios[1] : audios[0]);
  const sent = () => host.calls("set_recitation_status").map((a) => a?.text);
  return { host, mod, player, stop, unlink, heard, sent, trayRecitationText };
}

describe("the tray's view of the recitation", () => {
  it("names the surah and the reciter once per change of state, not per ayah", async () => {
    const { player, heard, sent } = await linked();
    await player.playRecitation(108, 1);
    heard().emit("playing");
    heard().emit("ended"); // the basmala ends, ayah 1 loads and plays
    heard().emit("playing");
    expect(sent()).toEqual([PLAYING]);
    player.togglePause();
    heard().emit("pause");
    player.togglePause();
    heard().emit("playing");
    player.stopRecitation();
    expect(sent()).toEqual([PLAYING, PAUSED, PLAYING, null]);
  });

  it("stops the recitation when the host asks, also twice or with nothing playing", async () => {
    const { host, mod, player, stop, heard, sent } = await linked();
    host.emit("recitation-stop", null); // nothing plays: nothing to tell
    expect(sent()).toEqual([]);
    await player.playRecitation(108, 2);
    heard().emit("playing");
    host.emit("recitation-stop", null);
    host.emit("recitation-stop", null);
    expect(stop).toHaveBeenCalledTimes(3);
    expect(mod.recitationPlayerStore.get().status).toBe("idle");
    expect(heard().src).toBe("");
    expect(sent()).toEqual([PLAYING, null]);
  });

  it("stops listening and telling once unlinked", async () => {
    const { host, player, stop, unlink, sent } = await linked();
    unlink();
    await player.playRecitation(108, 1);
    host.emit("recitation-stop", null);
    expect(stop).not.toHaveBeenCalled();
    expect(sent()).toEqual([]);
  });

  it("says nothing while idle", async () => {
    const { trayRecitationText } = await linked();
    expect(trayRecitationText({ status: "idle", surah: 108, ayah: 1, reciterId: "alafasy", error: null })).toBeNull();
    expect(trayRecitationText({ status: "loading", surah: 2, ayah: 0, reciterId: "husary", error: null })).toMatch(
      /^يُتلى الآن: سورة البقرة بصوت /,
    );
  });
});
