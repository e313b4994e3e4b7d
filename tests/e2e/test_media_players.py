"""The app among the desktop's media players: the recitation shows itself over MPRIS and obeys
playerctl, the tray names it and stops it, and while an adhan plays the players that were
playing are paused (the recitation stopped) and exactly those resume after it. Everything with
the window closed, as the app mostly runs."""
from __future__ import annotations

import subprocess
from pathlib import Path

import pytest

import harness
from doubles.ayah_server import AyahServer
from doubles.desktop import Double
from test_quran import open_quran_tab
from test_recitation_playback import tone
SURAH = 108  # al-Kawthar: the basmala and three ayahs
# Long enough that no ayah ends by itself while the test drives the player.
TONE_SECONDS = 60
TONES = {"001001.mp3": 330, "108001.mp3": 440, "108002.mp3": 550, "108003.mp3": 660}
RECITER = "مشاري راشد العفاسي"
TITLE = "سورة الكوثر · "
RECITING = f"يُتلى الآن: سورة الكوثر بصوت {RECITER}"
STOP_RECITATION = "إيقاف التلاوة"
IDLE_BAR = "عبر الإنترنت"


@pytest.fixture
def tone_server(app_env, tmp_path):
    server = AyahServer({name: tone(tmp_path / name, hz, TONE_SECONDS) for name, hz in TONES.items()})
    app_env["NORAVEL_RECITATION_SERVER"] = server.origin
    yield server
    server.stop()


def bar_status(app) -> str | None:
    return app.execute("const s = document.querySelector('.player-status'); return s && s.textContent")


def play_icon(app) -> str | None:
    """"pause" while the recitation plays, "play" while it is paused."""
    return app.execute("const i = document.querySelector('.play-btn svg'); return i && i.dataset.icon")


def start_recitation(app):
    """Opens al-Kawthar, starts its recitation and closes the window (the app stays in the tray)."""
    win = app.wait_visible()
    open_quran_tab(app)
    app.click(f"document.querySelector('.quran-row[data-surah=\"{SURAH}\"]')", what=f"surah {SURAH} in the list")
    harness.wait_for(lambda: bar_status(app) == IDLE_BAR, timeout=30, what="the player bar")
    app.click("document.querySelector(`.player-bar button[aria-label='تشغيل']`)", what="the play button")
    harness.wait_for(lambda: bar_status(app) == "البسملة" and play_icon(app) == "pause", timeout=30,
                     what="the basmala playing")
    subprocess.run(["wmctrl", "-i", "-c", hex(win.id)], check=True)
    app.wait_hidden(timeout=15)


def playerctl(env, *args: str) -> subprocess.CompletedProcess:
    return subprocess.run(["playerctl", *args], env=env, capture_output=True, text=True, timeout=15)


def now_playing(env) -> tuple[str, str, str] | None:
    """(status, title, artist) of the player playerctl picks; None while there is none."""
    out = playerctl(env, "metadata", "--format", "{{status}}\t{{title}}\t{{artist}}")
    if out.returncode != 0:
        return None
    status, title, artist = (out.stdout.rstrip("\n").split("\t") + ["", "", ""])[:3]
    return status, title, artist


def command(env, action: str):
    """Sends one playerctl command once a player takes it: between two ayahs the web view hands
    its player from one audio element to the other, and for that moment there is none."""
    harness.wait_for(lambda: playerctl(env, action).returncode == 0, timeout=15, what=f"playerctl {action} taken")


def test_playerctl_shows_and_drives_the_recitation_with_the_window_closed(launch, app_env, tone_server):
    app = launch()
    start_recitation(app)

    def shows(status: str, where: str):
        harness.wait_for(lambda: now_playing(app_env) == (status, TITLE + where, RECITER), timeout=30,
                         what=f"playerctl showing {status} {where}")

    shows("Playing", "البسملة")
    command(app_env, "next")
    shows("Playing", "الآية ١")
    harness.wait_for(lambda: bar_status(app) == "الآية ١", what="the page on ayah 1")
    command(app_env, "next")
    shows("Playing", "الآية ٢")
    command(app_env, "previous")
    shows("Playing", "الآية ١")
    assert "/data/Alafasy_128kbps/108002.mp3" in tone_server.paths

    command(app_env, "pause")
    shows("Paused", "الآية ١")
    harness.wait_for(lambda: play_icon(app) == "play", what="the page's play button showing paused")
    command(app_env, "play")
    shows("Playing", "الآية ١")
    harness.wait_for(lambda: play_icon(app) == "pause", what="the page's play button showing playing")

    command(app_env, "stop")
    harness.wait_for(lambda: bar_status(app) == IDLE_BAR, timeout=15, what="the recitation stopped")
    # The desktop no longer names an ayah. (WebKit keeps the emptied element's entry on the bus
    # under the application's name; what it reports there is the engine's.)
    harness.wait_for(lambda: not (now_playing(app_env) or ("", "", ""))[1].startswith(TITLE), timeout=15,
                     what="the ayah gone from the desktop's player")
    assert app.visible_window() is None


def menu_labels(item) -> list[str | None]:
    return [entry["label"] for entry in item.menu()]


def test_the_tray_names_the_recitation_and_stops_it_and_so_does_an_adhan(tray_host, launch, tone_server):
    app = launch()
    item = tray_host.wait_item()
    assert STOP_RECITATION not in menu_labels(item)
    start_recitation(app)

    harness.wait_for(lambda: any(t.endswith("\n" + RECITING) for t in tray_host.tooltips()), timeout=15,
                     what="the recitation named under the tray's tooltip")
    labels = harness.wait_for(lambda: STOP_RECITATION in menu_labels(item) and menu_labels(item), timeout=15,
                              what="the stop item in the tray menu")
    # The last of the playback items, above the separator and the quit item.
    assert labels[labels.index(STOP_RECITATION) + 1:] == [None, "خروج"], labels

    item.click(STOP_RECITATION)
    harness.wait_for(lambda: bar_status(app) == IDLE_BAR, timeout=15, what="the recitation stopped from the tray")
    harness.wait_for(lambda: STOP_RECITATION not in menu_labels(item), what="the stop item gone")
    harness.wait_for(lambda: RECITING not in tray_host.tooltips()[-1], what="the recitation gone from the tooltip")
    assert app.visible_window() is None

    # An adhan stops the recitation as well.
    app.click("document.querySelector(`.player-bar button[aria-label='تشغيل']`)", what="the play button")
    harness.wait_for(lambda: STOP_RECITATION in menu_labels(item), timeout=30, what="reciting again")
    assert app.invoke("play_adhan", {"sound": None}) == ("ok", None)
    harness.wait_for(lambda: bar_status(app) == IDLE_BAR, timeout=15, what="the recitation stopped by the adhan")
    harness.wait_for(lambda: STOP_RECITATION not in menu_labels(item), what="the stop item gone after the adhan")
    assert app.invoke("stop_adhan") == ("ok", None)

    # A page that loads again recites nothing: the tray does not keep naming what it recited.
    app.click("document.querySelector(`.player-bar button[aria-label='تشغيل']`)", what="the play button")
    harness.wait_for(lambda: STOP_RECITATION in menu_labels(item), timeout=30, what="reciting once more")
    app.mark_page()
    app.execute("setTimeout(() => location.reload(), 0)")
    app.wait_page()
    harness.wait_for(lambda: STOP_RECITATION not in menu_labels(item), what="the stop item gone with the page")
    harness.wait_for(lambda: RECITING not in tray_host.tooltips()[-1], what="the recitation gone from the tooltip")


class FakePlayer(Double):
    """A media player on the test's bus (doubles/mpris_player.py), in its own process."""

    def __init__(self, folder: Path, name: str, status: str):
        super().__init__("mpris_player.py", folder / f"player-{name}.json", status, ("--name", name))

    def status(self) -> str:
        return self.record()["status"]

    def calls(self) -> list[str]:
        return self.record()["calls"]

    def close(self):
        if self.process.poll() is None:
            self.stop()


@pytest.fixture
def players(tmp_path):
    started: list[FakePlayer] = []

    def start(name: str, status: str) -> FakePlayer:
        started.append(FakePlayer(tmp_path, name, status))
        return started[-1]

    yield start
    for player in started:
        player.close()


def set_pause_setting(app, on: bool):
    prefs = {"volume": 0.9, "showWindowOnAdhan": False, "pauseMediaOnAdhan": on}
    assert app.invoke("set_preferences", {"prefs": prefs}) == ("ok", None)


def adhan(app, playing: bool):
    assert app.invoke("play_adhan" if playing else "stop_adhan", {"sound": None} if playing else {}) == ("ok", None)
    harness.wait_for(lambda: app.invoke("is_adhan_playing") == ("ok", playing), timeout=15,
                     what=f"the adhan {'playing' if playing else 'stopped'}")


def test_an_adhan_pauses_the_playing_players_and_resumes_exactly_those(launch, players, tmp_path):
    music = players("music", "Playing")
    video = players("video", "Paused")
    closing = players("closing", "Playing")
    log = tmp_path / "noravel.log"
    app = launch("--hidden", "--log-file", str(log))
    app.hold_page_sync()  # the test's preferences stay as it sets them

    adhan(app, True)
    harness.wait_for(lambda: music.status() == "Paused" and closing.status() == "Paused", timeout=15,
                     what="both playing players paused")
    closing.close()  # this one is closed during the adhan
    adhan(app, False)
    harness.wait_for(lambda: music.status() == "Playing", timeout=15, what="music resumed")
    assert music.calls() == ["Pause", "Play"]
    assert video.calls() == [] and video.status() == "Paused"

    # Switched off, an adhan leaves the players alone; on again, it pauses them again. The
    # players are served in order, so a pause from the switched-off adhan would come first.
    set_pause_setting(app, False)
    adhan(app, True)
    adhan(app, False)
    set_pause_setting(app, True)
    adhan(app, True)
    harness.wait_for(lambda: music.status() == "Paused", timeout=15, what="music paused by the next adhan")
    assert music.calls() == ["Pause", "Play", "Pause"]
    adhan(app, False)
    harness.wait_for(lambda: music.status() == "Playing", timeout=15, what="music resumed again")
    assert video.calls() == []
    # The vanished player cost nothing: no warning about any player.
    assert not [line for line in log.read_text().splitlines() if "MediaPlayer2" in line]
