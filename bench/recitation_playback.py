"""Ten minutes of recitation in the real window: memory and responsiveness while it plays.

Al-Baqarah (or --surah N, played to its end when shorter) is played by the default reciter from
a local server (or, with --from disk, after downloading it from that server and stopping it).
Every ayah file is the same 3 s, 128 kbit/s stereo MP3, so ten minutes cover about 200 ayahs.
The web engine plays into a private PulseAudio null sink (real time, as with a sound card),
whose monitor is recorded: the silences heard between ayahs are measured there, beside the
silence the file itself carries at its ends. The server counts the requests for each file.

Every minute: RSS and PSS (MB) of the host, the web process and the network process, from
/proc/<pid>/smaps_rollup. Every 20 s: the WebDriver round trip of an empty script, and the time
from a click on the reader's font-size button to the second animation frame after it (the
whole surah is laid out again). For every ayah change: the time from the audio element's
"ended" to the new ayah's highlight in the reader, to the second frame after it, and to the
next file's "playing" (the silence between two ayahs).

Usage: dbus-run-session -- python3 bench/recitation_playback.py [--minutes N] [--from server|disk]
    [--surah N]
NORAVEL_BINARY picks the app to measure (an older build, to compare).
"""
import argparse
import statistics
import subprocess
import sys
import tempfile
import time
from collections import Counter
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import harness  # noqa: E402
from bench_display import app_session  # noqa: E402
from doubles.ayah_server import AyahServer  # noqa: E402
from doubles.sound_capture import SoundCapture, own_silence, quiet_stretches  # noqa: E402

MOST_AYAHS = 286
IDLE = ("عبر الإنترنت", "محمّلة · تعمل بدون إنترنت")

# In the page, for each ayah change: the time from the audio element's "ended" to the reader's
# highlight moving (the player moves it while the event is dispatched, before a listener added
# here runs, hence the event's own time stamp), and to the second frame after that move.
OBSERVE = """
window.__follow = [];
window.__painted = [];
window.__gaps = [];
let litAt = null;
let silentSince = null;
let endedAt = null;
const play = HTMLMediaElement.prototype.play;
HTMLMediaElement.prototype.play = function () {
  if (!this.__watched) {
    this.__watched = true;
    this.addEventListener('ended', (e) => {
      endedAt = e.timeStamp;
      silentSince = e.timeStamp;
      if (litAt !== null && litAt >= e.timeStamp) window.__follow.push(litAt - e.timeStamp);
      litAt = null;
    });
    this.addEventListener('playing', (e) => {
      if (silentSince !== null) window.__gaps.push(e.timeStamp - silentSince);
      silentSince = null;
    });
  }
  return play.call(this);
};
new MutationObserver((changes) => {
  if (!changes.some((c) => c.target.classList.contains('lit'))) return;
  litAt = performance.now();
  requestAnimationFrame(() => requestAnimationFrame(() => {
    if (endedAt !== null) window.__painted.push(performance.now() - endedAt);
    endedAt = null;
  }));
}).observe(document.querySelector('.reader-body'), { subtree: true, attributes: true, attributeFilter: ['class'] });
"""

CLICK_TO_PAINT = """
const done = arguments[1];
const button = document.querySelector(`.font-buttons button[aria-label='${arguments[0]}']`);
const t0 = performance.now();
button.click();
requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - t0)));
"""


def rollup(pid: int) -> tuple[float, float]:
    """RSS and PSS in MB."""
    values = {}
    for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
        key, _, rest = line.partition(":")
        if key in ("Rss", "Pss"):
            values[key] = int(rest.split()[0]) / 1024
    return values["Rss"], values["Pss"]


def named(app: harness.App, prefix: str) -> int | None:
    for pid in harness.process_tree(app.pid):
        try:
            if Path(f"/proc/{pid}/comm").read_text().strip().startswith(prefix):
                return pid
        except OSError:
            pass
    return None


TONE_SECONDS = 3.0


def tone(folder: Path) -> bytes:
    path = folder / "tone.mp3"
    subprocess.run(["gst-launch-1.0", "-q", "audiotestsrc", "wave=sine", "freq=440", "volume=0.3",
                    f"num-buffers={int(TONE_SECONDS * 10)}", "samplesperbuffer=4410", "!", "audio/x-raw,rate=44100,channels=2",
                    "!", "audioconvert", "!", "lamemp3enc", "target=bitrate", "bitrate=128", "cbr=true",
                    "!", "filesink", f"location={path}"], check=True)
    return path.read_bytes()


def wait_status(app, text, timeout=60):
    return harness.wait_for(lambda: app.execute(
        "const s = document.querySelector('.player-status'); return s && s.textContent") == text,
        timeout=timeout, what=text)


def click(app, label):
    app.execute("document.querySelector(`.player-bar button[aria-label='${arguments[0]}']`).click()", label)


def summary(values):
    if not values:
        return "none"
    ordered = sorted(values)
    p95 = ordered[min(len(ordered) - 1, int(0.95 * len(ordered)))]
    return (f"n={len(values)} median={statistics.median(values):.0f} p95={p95:.0f} "
            f"max={max(values):.0f} ms")


def status_of(app):
    return app.execute("const s = document.querySelector('.player-status'); return s && s.textContent")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--minutes", type=int, default=10)
    parser.add_argument("--from", dest="source", choices=["server", "disk"], default="server")
    parser.add_argument("--surah", type=int, default=2)
    options = parser.parse_args()
    surah = options.surah

    work = Path(tempfile.mkdtemp(prefix="noravel-recite-bench-"))
    body = tone(work)
    # Every name the surah could ask for: the page asks only for its own ayahs.
    files = {"001001.mp3": body, **{f"{surah:03d}{n:03d}.mp3": body for n in range(1, MOST_AYAHS + 1)}}
    server = AyahServer(files, max_requests=10_000)
    sound = SoundCapture(work / "sound")
    try:
        env = {"NORAVEL_RECITATION_SERVER": server.origin, **sound.env}
        with app_session([], env) as app:
            quran_tab = "[...document.querySelectorAll('.tabbar button')].find(b => b.textContent.includes('المصحف'))"
            harness.wait_for(lambda: app.execute(f"return !!{quran_tab}"), timeout=60, what="the Quran tab")
            app.execute(f"{quran_tab}.click()")
            harness.wait_for(lambda: app.execute(
                f"return !!document.querySelector('.quran-row[data-surah=\"{surah}\"]')"), timeout=60,
                what="surah list")
            app.execute(f"document.querySelector('.quran-row[data-surah=\"{surah}\"]').click()")
            wait_status(app, "عبر الإنترنت")
            if options.source == "disk":
                click(app, "تحميل السورة")
                wait_status(app, "محمّلة · تعمل بدون إنترنت", timeout=300)
                server.stop()
            downloaded = len(server.paths)
            app.execute(OBSERVE)
            sound.record()
            click(app, "تشغيل")
            harness.wait_for(lambda: app.execute(
                "return !!document.querySelector('.ayah.lit')"), timeout=60, what="first ayah")
            host, web, network = app.pid, named(app, "WebKitWebProces"), named(app, "WebKitNetworkPr")
            print(f"machine: {subprocess.run(['nproc'], capture_output=True, text=True).stdout.strip()} cores, "
                  f"load {Path('/proc/loadavg').read_text().split()[:3]} (shared)")
            print(f"source: {options.source}; pids host {host}, web {web}, network {network}")
            print("minute  host RSS/PSS   web RSS/PSS    network RSS/PSS  ayah")
            round_trips, paints = [], []
            start = time.monotonic()
            labels = ["تكبير الخط", "تصغير الخط"]
            ended = False
            for minute in range(options.minutes + 1):
                row = [f"{minute:>6}"]
                for pid in (host, web, network):
                    rss, pss = rollup(pid) if pid else (0.0, 0.0)
                    row.append(f"{rss:6.1f}/{pss:6.1f}")
                row.append(str(app.execute("const l = document.querySelector('.ayah.lit');"
                                           " return l ? l.dataset.ayah : null")))
                print("  ".join(row), flush=True)
                if minute == options.minutes or ended:
                    break
                for probe in range(3):
                    t0 = time.perf_counter()
                    app.execute("return 1")
                    round_trips.append((time.perf_counter() - t0) * 1000)
                    paints.append(app.execute_async(CLICK_TO_PAINT, labels[len(paints) % 2]))
                    target = start + minute * 60 + (probe + 1) * 20
                    # A shorter surah ends before the minutes are up.
                    while not ended and time.monotonic() < target:
                        time.sleep(min(1.0, max(0.0, target - time.monotonic())))
                        ended = status_of(app) in IDLE
                    if ended:
                        break
            follow, painted, gaps = app.execute("return [window.__follow, window.__painted, window.__gaps]")
            if ended:  # until the last ayah has sounded
                time.sleep(1.0)
            heard = quiet_stretches(sound.stop_recording())
            print(f"player status at the end: {status_of(app)}")
            print(f"WebDriver round trip: {summary(round_trips)}")
            print(f"font-size click to second frame: {summary(paints)}")
            print(f"ayah end to highlight moved: {summary(follow)}")
            print(f"ayah end to second frame after it: {summary(painted)}")
            print(f"ayah end to the next one playing (silence between ayahs): {summary(gaps)}")
            lead, trail = own_silence(work / "tone.mp3", [440])
            # A silence after most of a file's sound ends an ayah; a shorter run of sound before
            # it is a drop-out inside one.
            between, dropouts, sounded = [], [], 0.0
            for before, quiet in heard:
                sounded += before
                if sounded > 0.9 * (TONE_SECONDS - lead - trail):
                    between.append(quiet * 1000)
                    sounded = 0.0
                else:
                    dropouts.append(quiet * 1000)
            print(f"silence heard between ayahs in the recording: {summary(between)}; the file carries "
                  f"{lead * 1000:.0f} ms before its sound and {trail * 1000:.0f} ms after it")
            print(f"drop-outs heard inside ayahs: {summary(dropouts)}")
            asked = Counter(path.rsplit("/", 1)[-1] for path in server.paths[downloaded:])
            print(f"requests while playing: {sum(asked.values())} for {len(asked)} files; files asked for n times: "
                  + (", ".join(f"{n}x {count}" for n, count in sorted(Counter(asked.values()).items())) or "none"))
    finally:
        server.stop()
        sound.close()


if __name__ == "__main__":
    main()
