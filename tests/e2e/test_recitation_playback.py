"""Recitation in the real window: the page streams from the server the host downloads from,
downloads a surah through its player bar, then, with that server gone, plays it from disk and
the recitation is heard (a private sound server records what the web engine plays) while the
highlight moves from ayah to ayah; and a range of ayahs repeated for memorising is heard in
turn. The recording and the page are checked each on its own: how late the sound server plays
behind the page depends on how busy the machine is, but not the silence between two ayahs."""
import subprocess

import pytest

import harness
from doubles.ayah_server import AyahServer
from doubles.sound_capture import BLOCK, RATE, SoundCapture, own_silence, tones_heard
from test_quran import open_quran_tab

SURAH = 108  # al-Kawthar: three ayahs, recited after the basmala
FOLDER = "Alafasy_128kbps"  # the default reciter's folder
TONE_SECONDS = 2.0
# Between two ayahs the next file is opened and its stream started: a pause that grows with the
# machine's load (0.2-0.3 s on an idle machine, up to 1.6 s seen with a CPU hog on both cores of
# a machine loaded thirty times over), never as long as an ayah.
MAX_GAP_SECONDS = TONE_SECONDS
# The aim from disk: the next ayah within 100 ms. What the recording shows between two tones is
# that, plus the silence the MP3 files carry themselves at their ends (the encoder's delay and
# padding, measured by decoding them), plus the recording's resolution: a 10 ms block at each end.
PLAYER_GAP_SECONDS = 0.100
RESOLUTION_SECONDS = 2 * BLOCK / RATE


class GapTooLong(AssertionError):
    """The next ayah was heard later than the aim, though sooner than MAX_GAP_SECONDS."""


# The web engine starts a media element's stream afresh for every file, 0.1-0.9 s on a busy
# machine; an element loaded ahead of time is no help, it plays late by as long as it waited. Only a miss of the 100 ms aim is expected: a wrong order, a cut tone or a gap of
# MAX_GAP_SECONDS still fails.
GAP_AIM_NOT_MET = pytest.mark.xfail(raises=GapTooLong, strict=False,
                                    reason="the web engine's media element needs 0.1-0.9 s to start each file")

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
    server.silences = {hz: own_silence(tmp_path / name, list(TONES.values())) for name, hz in TONES.items()}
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


def choose(app, label: str, value: int):
    """Picks a value in one of the player sheet's lists, as a user's choice reaches the page."""
    app.execute("const s = document.querySelector(`.sheet select[aria-label='${arguments[0]}']`);"
                "Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(s, arguments[1]);"
                "s.dispatchEvent(new Event('change', {bubbles: true}));", label, str(value))
    harness.wait_for(lambda: app.execute(
        "return document.querySelector(`.sheet select[aria-label='${arguments[0]}']`).value", label) == str(value),
        what=f"{value} chosen in {label}")


def download_surah(app):
    click(app, "تحميل السورة")
    harness.wait_for(lambda: status_text(app) == "محمّلة · تعمل بدون إنترنت", timeout=30, what="downloaded")


def record_until_heard(app, sound, last_hz: int, count: int):
    """Records while the recitation plays to its end; returns the recording and what the page
    showed meanwhile."""
    app.execute(WATCH)
    sound.record()
    click(app, "تشغيل")
    harness.wait_for(lambda: status_text(app) not in ("محمّلة · تعمل بدون إنترنت", "جارٍ التحميل…"),
                     timeout=30, what="the recitation to start")
    harness.wait_for(lambda: status_text(app) == "محمّلة · تعمل بدون إنترنت", timeout=60,
                     what="the recitation's end")
    # The sound server plays behind the page: until the last tone has ended in the recording.
    harness.wait_for(lambda: last_tone_over(sound.samples(), last_hz, count), timeout=30, interval=0.5,
                     what="the last ayah's tone to end in the recording")
    samples = sound.stop_recording()
    seen = app.execute("clearInterval(window.__watch); return window.__seen")
    return samples, seen


def check_heard(samples, expected: list[int], silences: dict[int, tuple[float, float]]):
    """Each tone once, in order, for its file's whole length, the next starting right after."""
    heard = tones_heard(samples, list(TONES.values()))
    described = [f"{hz} Hz {start:.3f}-{end:.3f} s" for hz, start, end in heard]
    print("heard:", ", ".join(described))
    assert [hz for hz, _, _ in heard] == expected, described
    for hz, start, end in heard:
        assert abs((end - start) - TONE_SECONDS) < 0.1 * TONE_SECONDS, f"{hz} Hz lasted {end - start:.2f} s: {described}"
    late = []
    for (before, _, end), (hz, start, _) in zip(heard, heard[1:]):
        assert start - end < MAX_GAP_SECONDS, f"{start - end:.2f} s of silence before {hz} Hz: {described}"
        files = silences[before][1] + silences[hz][0]
        print(f"silence before {hz} Hz: {start - end:.3f} s, {files:.3f} s of it in the files")
        if start - end > PLAYER_GAP_SECONDS + files + RESOLUTION_SECONDS:
            late.append(f"{start - end:.3f} s before {hz} Hz ({files:.3f} s of it in the files)")
    if late:
        raise GapTooLong(f"next ayah later than {PLAYER_GAP_SECONDS * 1000:.0f} ms: {', '.join(late)}; {described}")


@GAP_AIM_NOT_MET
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
    download_surah(app)
    assert app.execute("return window.__progress") == [
        {"key": f"alafasy:{SURAH}", "done": n, "total": 4} for n in (1, 2, 3, 4)]
    folder = app_data / "recitations" / "alafasy"
    assert sorted(p.name for p in folder.iterdir()) == sorted(TONES)

    # No network from here on: the server is gone.
    tone_server.stop()
    asked = len(tone_server.paths)
    samples, seen = record_until_heard(app, sound, TONES["108003.mp3"], len(TONES))
    assert len(tone_server.paths) == asked

    # The highlight moved through the surah in order, each ayah in its turn.
    texts = [text for _, text in seen]
    assert [t for t in texts if t in SHOWN] == SHOWN, texts
    assert not any(t and t.startswith("تعذّر") for t in texts), texts
    lit = [ayah for ayah, _ in seen if ayah]
    assert lit == sorted(lit) and set(lit) == {1, 2, 3}, seen

    # What was heard: each file's tone once, in order, for its whole length, without a gap.
    check_heard(samples, list(TONES.values()), tone_server.silences)


@GAP_AIM_NOT_MET
def test_a_range_repeated_from_disk_is_heard_range_after_range(launch, sound, tone_server):
    app = launch()
    app.wait_visible()
    open_quran_tab(app)
    app.click(f"document.querySelector('.quran-row[data-surah=\"{SURAH}\"]')", what=f"surah {SURAH} in the list")
    harness.wait_for(lambda: status_text(app) == "عبر الإنترنت", timeout=30, what="the player bar")
    download_surah(app)
    tone_server.stop()

    # Ayahs 2 to 3 twice, no pause between, then stop.
    app.click("document.querySelector('.player-bar .player-info')", what="the player's sheet")
    app.click("document.querySelector('.sheet .practice input[type=checkbox]')", what="the range's switch")
    harness.wait_for(lambda: app.execute("return !!document.querySelector(`.sheet select[aria-label='من الآية']`)"),
                     what="the range's bounds")
    choose(app, "إلى الآية", 3)
    choose(app, "من الآية", 2)
    choose(app, "تكرار المقطع", 2)
    choose(app, "بعد المقطع", 0)
    choose(app, "مهلة بين التكرارات", 0)
    app.click("document.querySelector('.sheet-backdrop')", what="outside the sheet")
    harness.wait_for(lambda: not app.execute("return !!document.querySelector('.sheet')"), what="the sheet closed")

    samples, seen = record_until_heard(app, sound, TONES["108003.mp3"], 4)

    texts = [text for _, text in seen if text in SHOWN]
    assert texts == ["الآية ٢", "الآية ٣", "الآية ٢", "الآية ٣"], seen
    lit = [ayah for ayah, _ in seen if ayah]
    assert [a for i, a in enumerate(lit) if i == 0 or a != lit[i - 1]] == [2, 3, 2, 3], seen
    range_tones = [TONES["108002.mp3"], TONES["108003.mp3"]]
    check_heard(samples, range_tones * 2, tone_server.silences)


def last_tone_over(samples, last_hz: int, count: int) -> bool:
    heard = tones_heard(samples, list(TONES.values()))
    return len(heard) >= count and heard[-1][0] == last_hz and len(samples) / RATE - heard[-1][2] > 0.3
