"""Recitation in the real window: the page streams from the server the host downloads from,
downloads a surah through its player bar, then, with that server gone, plays it from disk and
the recitation is heard (a private sound server records what the web engine plays) while the
highlight moves from ayah to ayah."""
import subprocess
import time

import pytest

import harness
from doubles.ayah_server import AyahServer
from doubles.sound_capture import RATE, SoundCapture, frequency, loud_blocks, peak, window
from test_quran import open_quran_tab

SURAH = 108  # al-Kawthar: three ayahs, recited after the basmala
FOLDER = "Alafasy_128kbps"  # the default reciter's folder
TONE_SECONDS = 2.0
# One tone per file, so the recording tells which file sounded when.
TONES = {"001001.mp3": 330, "108001.mp3": 440, "108002.mp3": 550, "108003.mp3": 660}
# What the bar shows while each of those files plays.
SHOWN = ["البسملة", "الآية ١", "الآية ٢", "الآية ٣"]


def tone(path, hz: int) -> bytes:
    buffers = int(TONE_SECONDS * 10)
    subprocess.run(["gst-launch-1.0", "-q", "audiotestsrc", "wave=sine", f"freq={hz}", "volume=0.5",
                    f"num-buffers={buffers}", "samplesperbuffer=4410", "!", "audio/x-raw,rate=44100,channels=1",
                    "!", "audioconvert", "!", "lamemp3enc", "!", "filesink", f"location={path}"], check=True)
    return path.read_bytes()


@pytest.fixture
def sound(app_env, tmp_path):
    capture = SoundCapture(tmp_path / "sound")
    app_env.update(capture.env)
    yield capture
    capture.close()


@pytest.fixture
def tone_server(app_env, tmp_path):
    server = AyahServer({name: tone(tmp_path / name, hz) for name, hz in TONES.items()})
    app_env["NORAVEL_RECITATION_SERVER"] = server.origin
    yield server
    server.stop()


# Records, in the page, every change of the highlighted ayah and of the bar's status text,
# with the wall-clock time.
WATCH = """
window.__seen = [];
let last = '';
window.__watch = setInterval(() => {
  const lit = document.querySelector('.ayah.lit');
  const status = document.querySelector('.player-status');
  const now = [lit ? Number(lit.dataset.ayah) : null, status ? status.textContent : null];
  const key = JSON.stringify(now);
  if (key !== last) { last = key; window.__seen.push([Date.now() / 1000, ...now]); }
}, 20);
"""


def status_text(app):
    return app.execute("const s = document.querySelector('.player-status'); return s && s.textContent")


def click(app, label):
    app.execute("document.querySelector(`.player-bar button[aria-label='${arguments[0]}']`).click()", label)


def test_a_downloaded_surah_is_heard_from_disk_ayah_after_ayah(launch, sound, tone_server, app_data):
    app = launch()
    app.wait_visible()
    open_quran_tab(app)
    app.execute(f"document.querySelector('.quran-row[data-surah=\"{SURAH}\"]').click()")
    harness.wait_for(lambda: status_text(app) == "عبر الإنترنت", timeout=30, what="the player bar")

    # Streaming goes to the server the host was given, not to the public one.
    click(app, "تشغيل")
    harness.wait_for(lambda: status_text(app) == "البسملة"
                     and f"/data/{FOLDER}/001001.mp3" in tone_server.paths, timeout=30,
                     what="the basmala streamed from the local server")
    click(app, "إيقاف")
    harness.wait_for(lambda: status_text(app) == "عبر الإنترنت", what="stopped")

    # The download, with its progress reaching the page.
    app.execute("window.__progress = [];"
                "window.__NORAVEL__.listen('recitation-progress', p => window.__progress.push(p));")
    click(app, "تحميل السورة")
    harness.wait_for(lambda: status_text(app) == "محمّلة · تعمل بدون إنترنت", timeout=30, what="downloaded")
    assert app.execute("return window.__progress") == [
        {"key": f"alafasy:{SURAH}", "done": n, "total": 4} for n in (1, 2, 3, 4)]
    folder = app_data / "recitations" / "alafasy"
    assert sorted(p.name for p in folder.iterdir()) == sorted(TONES)

    # No network from here on: the server is gone.
    tone_server.stop()
    asked = len(tone_server.paths)
    app.execute(WATCH)
    started = sound.record()
    click(app, "تشغيل")
    harness.wait_for(lambda: status_text(app) == "الآية ٣", timeout=30, what="the last ayah")
    harness.wait_for(lambda: status_text(app) == "محمّلة · تعمل بدون إنترنت", timeout=30,
                     what="the recitation's end")
    time.sleep(0.3)
    samples = sound.stop_recording()
    seen = app.execute("clearInterval(window.__watch); return window.__seen")
    assert len(tone_server.paths) == asked

    # The highlight moved through the surah in order, each ayah in its turn.
    steps = [tuple(step) for step in seen]
    texts = [text for _, _, text in steps]
    assert [t for t in texts if t in SHOWN] == SHOWN, texts
    assert not any(t and t.startswith("تعذّر") for t in texts), texts
    lit = [ayah for _, ayah, _ in steps if ayah]
    assert lit == sorted(lit) and set(lit) == {1, 2, 3}, steps

    # The sound: each file's own tone while its ayah was shown.
    shown = {}  # text → (first shown, when the bar next showed something else)
    for i, (at, _, text) in enumerate(steps):
        if text in SHOWN and text not in shown:
            shown[text] = (at, next(later for later, _, other in steps[i + 1:] if other != text))
    silence = peak(window(samples, 0, shown[SHOWN[0]][0] - started - 0.3))
    for text, hz in zip(SHOWN, TONES.values()):
        start, end = (t - started for t in shown[text])
        middle = window(samples, start + 0.25 * (end - start), end - 0.25 * (end - start))
        assert peak(middle) > 3000, f"{text}: silent (peak {peak(middle)}, before playing {silence})"
        loud = len(loud_blocks(middle)) / max(1, len(middle) // (RATE // 100))
        assert loud > 0.9, f"{text}: sound in only {loud:.0%} of the middle of its time"
        assert abs(frequency(middle) - hz) < 0.08 * hz, f"{text}: {frequency(middle):.0f} Hz, not {hz}"
    assert silence < 100
