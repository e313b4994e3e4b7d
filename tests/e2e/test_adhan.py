"""The adhan in the running app: an alarm falls due, the sound plays through GStreamer
(into "fakesink sync=true", so it takes real time), the page hears about it, the window
comes forward and stays above others until the sound ends or is stopped."""
import subprocess
import time

import pytest

import harness

# The scheduler polls every 5 s: an alarm due in 3 s fires within about 8 s; the rest is slack
# for a busy machine.
FIRE_WITHIN = 30


def now_ms() -> int:
    return time.time_ns() // 1_000_000


def adhan_alarm(trigger_at: int, sound, alarm_id: int = 7_700_001) -> dict:
    return {"id": alarm_id, "triggerAt": trigger_at, "kind": "adhan", "event": "fajr",
            "title": "حان الآن وقت صلاة الفجر", "body": "مكة المكرمة — ٥:١٢ ص", "sound": sound, "url": None}


def record_adhan_events(app: harness.App):
    """Collects every `adhan` and `adhan-state` event the page receives, in order."""
    app.execute("""
        window.__adhanTest = [];
        for (const name of ['adhan', 'adhan-state']) {
            window.__NORAVEL__.listen(name, payload => window.__adhanTest.push([name, payload]));
        }
        window.__NORAVEL__.ready();
    """)


def events(app: harness.App) -> list:
    return app.execute("return window.__adhanTest")


def wait_events(app: harness.App, count: int, timeout: float) -> list:
    return harness.wait_for(lambda: len(events(app)) >= count and events(app), timeout=timeout,
                            what=f"{count} adhan events")


def keep_above(window_id: int) -> bool:
    out = subprocess.run(["xprop", "-id", str(window_id), "_NET_WM_STATE"],
                         capture_output=True, text=True).stdout
    return "_NET_WM_STATE_ABOVE" in out


def replace_schedule(app: harness.App, alarms: list[dict]):
    """Sets the host's alarms; the page's own sync is held first (a reload, which drops the
    page's listeners: hold before recording events)."""
    if not app.execute(f"return localStorage.getItem('{harness.HOLD_SYNC_KEY}') === '1'"):
        app.hold_page_sync()
    assert app.invoke("set_schedule", {"alarms": alarms}) == ("ok", len(alarms))


def short_sound(tmp_path, seconds: int) -> str:
    """A user's own file: a tone of the given length."""
    path = tmp_path / "my adhan.mp3"
    subprocess.run(["gst-launch-1.0", "-q", "audiotestsrc", f"num-buffers={seconds * 10}", "samplesperbuffer=4410",
                    "!", "audio/x-raw,rate=44100", "!", "audioconvert", "!", "lamemp3enc",
                    "!", "filesink", f"location={path}"], check=True)
    return str(path)


def test_adhan_alarm_plays_raises_the_window_and_stop_ends_it(launch, notifications):
    app = launch("--hidden")
    app.hold_page_sync()
    record_adhan_events(app)
    alarm = adhan_alarm(now_ms() + 3000, "bundled:nabawi")  # the whole adhan: over two minutes
    replace_schedule(app, [alarm])

    got = wait_events(app, 2, FIRE_WITHIN)
    assert got[0] == ["adhan", alarm]
    assert got[1] == ["adhan-state", True]
    assert app.invoke("is_adhan_playing") == ("ok", True)
    assert (alarm["title"], alarm["body"]) in notifications.wait_for_count(1)

    win = app.wait_visible()
    harness.wait_for(lambda: keep_above(win.id), timeout=10, what="keep-above")

    assert events(app) == got, "the adhan must still be playing"
    assert app.invoke("stop_adhan") == ("ok", None)
    got = wait_events(app, 3, 10)
    assert got[2] == ["adhan-state", False]
    assert app.invoke("is_adhan_playing") == ("ok", False)
    harness.wait_for(lambda: not keep_above(win.id), timeout=10, what="keep-above released")


def test_a_short_sound_ends_by_itself_and_releases_the_window(launch, notifications, tmp_path):
    app = launch("--hidden")
    app.hold_page_sync()
    record_adhan_events(app)
    replace_schedule(app, [adhan_alarm(now_ms() + 3000, short_sound(tmp_path, 6))])

    assert [e[0] for e in wait_events(app, 2, FIRE_WITHIN)] == ["adhan", "adhan-state"]
    started = time.monotonic()
    win = app.wait_visible()
    harness.wait_for(lambda: keep_above(win.id), timeout=10, what="keep-above")

    got = wait_events(app, 3, 30)
    took = time.monotonic() - started
    assert got[2] == ["adhan-state", False]
    assert took > 4.0, f"a 6-second sound ended after {took:.1f} s"
    harness.wait_for(lambda: not keep_above(win.id), timeout=10, what="keep-above released")
    assert app.invoke("is_adhan_playing") == ("ok", False)
    assert app.visible_window() is not None, "ending the sound does not hide the window"


def test_an_adhan_ten_minutes_late_only_notifies(launch, notifications):
    app = launch("--hidden")
    app.hold_page_sync()
    record_adhan_events(app)
    alarm = adhan_alarm(now_ms() - 10 * 60 * 1000, "bundled:nabawi", alarm_id=7_700_002)
    # A plain notification due after it: once that one shows, the late adhan's turn is over.
    after = {**adhan_alarm(now_ms() + 1000, None, alarm_id=7_700_003), "kind": "notification", "title": "بعده"}
    replace_schedule(app, [alarm, after])

    shown = notifications.wait_for_count(2, timeout=FIRE_WITHIN)
    assert shown[0] == (alarm["title"], alarm["body"])
    assert events(app) == []
    assert app.invoke("is_adhan_playing") == ("ok", False)
    assert app.visible_window() is None


def test_a_preview_only_plays_and_the_tray_item_stops_it(launch, notifications, tray_host):
    app = launch("--hidden")
    item = tray_host.wait_item()
    record_adhan_events(app)

    assert app.invoke("play_adhan", {"sound": "bundled:nabawi-short"}) == ("ok", None)
    # a preview: the state alone, no `adhan` event, no notification, the window as it was
    assert wait_events(app, 1, 10) == [["adhan-state", True]]
    assert notifications.notifications() == []
    assert app.visible_window() is None

    item.click("إيقاف الأذان")
    assert wait_events(app, 2, 10)[1] == ["adhan-state", False]
    assert app.invoke("is_adhan_playing") == ("ok", False)


@pytest.mark.parametrize("kind,message", [
    ("text file", "Could not determine type of stream."),
    ("folder", "is a directory."),
])
def test_a_sound_that_cannot_play_gives_one_error_line_and_the_next_works(
        launch, tmp_path, monkeypatch, capfd, kind, message):
    monkeypatch.setenv("NORAVEL_E2E_VERBOSE", "1")  # the app's standard error reaches capfd
    bad = tmp_path / "not audio.mp3"
    if kind == "folder":
        bad.mkdir()
    else:
        bad.write_text("plain text")
    app = launch("--hidden")
    record_adhan_events(app)

    assert app.invoke("play_adhan", {"sound": str(bad)}) == ("ok", None)
    assert app.invoke("play_adhan", {"sound": "bundled:nabawi-short"}) == ("ok", None)
    assert wait_events(app, 1, 10) == [["adhan-state", True]]
    errors = [line for line in capfd.readouterr().err.splitlines() if "adhan audio error" in line]
    assert len(errors) == 1, errors
    assert errors[0].startswith("adhan audio error: ") and errors[0].endswith(message), errors
