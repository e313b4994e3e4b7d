"""Recitation in the real window: the page streams from the server the host downloads from,
downloads a surah through its player bar, then, with that server gone, plays it from disk and
the recitation is heard (a private sound server records what the web engine plays) while the
highlight moves from ayah to ayah. The recording and the page are checked each on its own: how
late the sound server plays behind the page depends on how busy the machine is."""
import subprocess

import pytest

import harness
from doubles.ayah_server import AyahServer
from doubles.sound_capture import RATE, SoundCapture, tones_heard
from test_quran import open_quran_tab

SURAH = 108  # al-Kawthar: three ayahs, recited after the basmala
FOLDER = "Alafasy_128kbps"  # the default reciter's folder
TONE_SECONDS = 2.0
# Between two ayahs the next file is opened and its stream started: a pause that grows with the
# machine's load (0.2-0.3 s on an idle machine, up to 1.6 s seen with a CPU hog on both cores of
# a machine loaded thirty times over), never as long as an ayah.
MAX_GAP_SECONDS = TONE_SECONDS
# One tone per file, so the recording tells which file sounded when.
TONES = {"001001.mp3": 330, "108001.mp3": 440, "108002.mp3": 550, "108003.mp3": 660}
# What the bar shows while each of those files plays.
SHOWN = ["البسملة", "الآية ١", "الآية ٢", "الآية ٣"]


def tone(path, hz: int, seconds: float = TONE_SECONDS) -> bytes:
    buffers = int(seconds * 10)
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


# Records, in the page, every change of the highlighted ayah and of the bar's status text.
WATCH = """
window.__seen = [];
let last = '';
window.__watch = setInterval(() => {
  const lit = document.querySelector('.ayah.lit');
  const status = document.querySelector('.player-status');
  const now = [lit ? Number(lit.dataset.ayah) : null, status ? status.textContent : null];
  const key = JSON.stringify(now);
  if (key !== last) { last = key; window.__seen.push(now); }
}, 20);
"""


def status_text(app):
    return app.execute("const s = document.querySelector('.player-status'); return s && s.textContent")


def click(app, label):
    app.click(f"document.querySelector(`.player-bar button[aria-label='{label}']`)", what=f"the player's {label} button")


def test_a_downloaded_surah_is_heard_from_disk_ayah_after_ayah(launch, sound, tone_server, app_data):
    app = launch()
    app.wait_visible()
    open_quran_tab(app)
    app.click(f"document.querySelector('.quran-row[data-surah=\"{SURAH}\"]')", what=f"surah {SURAH} in the list")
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
    sound.record()
    click(app, "تشغيل")
    harness.wait_for(lambda: status_text(app) == "الآية ٣", timeout=30, what="the last ayah")
    harness.wait_for(lambda: status_text(app) == "محمّلة · تعمل بدون إنترنت", timeout=30,
                     what="the recitation's end")
    # The sound server plays behind the page: until the last tone has ended in the recording.
    harness.wait_for(lambda: last_tone_over(sound.samples()), timeout=30, interval=0.5,
                     what="the last ayah's tone to end in the recording")
    samples = sound.stop_recording()
    seen = app.execute("clearInterval(window.__watch); return window.__seen")
    assert len(tone_server.paths) == asked

    # The highlight moved through the surah in order, each ayah in its turn.
    texts = [text for _, text in seen]
    assert [t for t in texts if t in SHOWN] == SHOWN, texts
    assert not any(t and t.startswith("تعذّر") for t in texts), texts
    lit = [ayah for ayah, _ in seen if ayah]
    assert lit == sorted(lit) and set(lit) == {1, 2, 3}, seen

    # What was heard: each file's tone once, in order, for its whole length, with short pauses.
    heard = tones_heard(samples, list(TONES.values()))
    described = [f"{hz} Hz {start:.2f}-{end:.2f} s" for hz, start, end in heard]
    print("heard:", ", ".join(described))
    assert [hz for hz, _, _ in heard] == list(TONES.values()), described
    for hz, start, end in heard:
        assert abs((end - start) - TONE_SECONDS) < 0.1 * TONE_SECONDS, f"{hz} Hz lasted {end - start:.2f} s: {described}"
    for (_, _, end), (hz, start, _) in zip(heard, heard[1:]):
        assert start - end < MAX_GAP_SECONDS, f"{start - end:.2f} s of silence before {hz} Hz: {described}"


def last_tone_over(samples) -> bool:
    heard = tones_heard(samples, list(TONES.values()))
    return bool(heard) and heard[-1][0] == TONES["108003.mp3"] and len(samples) / RATE - heard[-1][2] > 0.3
