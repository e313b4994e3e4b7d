"""The adhan in the running app: an alarm falls due, the sound plays through GStreamer
(into "fakesink sync=true", so it takes real time), the page hears about it, the window
comes forward and stays above others until the sound ends or is stopped. The page hears
that the sound started before it hears of the adhan itself."""
import os
import re
import subprocess
import time

import pytest

import harness

# The scheduler wakes when the alarm is due; the rest is slack for a busy machine.
FIRE_WITHIN = 30


def now_ms() -> int:
    return time.time_ns() // 1_000_000


def adhan_alarm(trigger_at: int, sound, alarm_id: int = 7_700_001) -> dict:
    return {"id": alarm_id, "triggerAt": trigger_at, "kind": "adhan", "event": "fajr",
            "title": "حان الآن وقت صلاة الفجر", "body": "مكة المكرمة — ٥:١٢ ص", "sound": sound, "url": None}


def record_adhan_events(app: harness.App):
    """Collects every `adhan` and `adhan-state` event the page receives, in order, and when the
    page received each (event_times)."""
    app.execute("""
        window.__adhanTest = [];
        window.__adhanTimes = [];
        for (const name of ['adhan', 'adhan-state', 'adhan-sound-error']) {
            window.__NORAVEL__.listen(name, payload => {
                window.__adhanTest.push([name, payload]);
                window.__adhanTimes.push(performance.now() / 1000);
            });
        }
        window.__NORAVEL__.ready();
    """)


def events(app: harness.App) -> list:
    return app.execute("return window.__adhanTest")


def event_times(app: harness.App) -> list[float]:
    """Seconds on the page's clock at which it received each recorded event."""
    return app.execute("return window.__adhanTimes")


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
    assert got[0] == ["adhan-state", True]
    assert got[1] == ["adhan", alarm]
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

    assert [e[0] for e in wait_events(app, 2, FIRE_WITHIN)] == ["adhan-state", "adhan"]
    win = app.wait_visible()
    harness.wait_for(lambda: keep_above(win.id), timeout=10, what="keep-above")

    got = wait_events(app, 3, 30)
    # From the adhan's start to its end, as the page received the two events.
    times = event_times(app)
    took = times[2] - times[1]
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


def bad_sound(tmp_path, kind: str) -> str:
    bad = tmp_path / "not audio.mp3"
    if kind == "folder":
        bad.mkdir()
    elif kind == "fifo":
        os.mkfifo(bad)
    else:
        bad.write_text("plain text")
    return str(bad)


@pytest.mark.parametrize("kind", ["text file", "folder", "fifo"])
def test_a_sound_that_cannot_play_gives_the_builtin_one_warning_and_the_next_works(
        launch, tmp_path, monkeypatch, capfd, kind):
    monkeypatch.setenv("NORAVEL_E2E_VERBOSE", "1")  # the app's standard error reaches capfd
    bad = bad_sound(tmp_path, kind)
    app = launch("--hidden")
    record_adhan_events(app)

    assert app.invoke("play_adhan", {"sound": bad}) == ("ok", None)
    assert wait_events(app, 2, 10) == [["adhan-sound-error", {"file": "not audio.mp3", "silent": False}],
                                       ["adhan-state", True]]
    assert app.invoke("stop_adhan") == ("ok", None)
    assert wait_events(app, 3, 5)[2] == ["adhan-state", False]
    assert app.invoke("play_adhan", {"sound": short_sound(tmp_path, 2)}) == ("ok", None)
    assert wait_events(app, 4, 10)[3] == ["adhan-state", True], "the next sound plays"
    # The update check may fail beside it (no network here) when the machine is slow
    # enough for its turn to come: one warning about the sound, whatever else is said.
    warnings = [line for line in capfd.readouterr().err.splitlines()
                if re.search(r"\bnoravel(-[a-z]+)?-WARNING", line) and "update failed" not in line]
    assert len(warnings) == 1, warnings
    assert f"adhan sound {bad} failed" in warnings[0]


def press_escape(app: harness.App):
    key = "\ue00c"
    app.driver.request("POST", f"/session/{app.session}/actions", {"actions": [{
        "type": "key", "id": "keyboard", "actions": [{"type": "keyDown", "value": key}, {"type": "keyUp", "value": key}]}]})


def test_a_text_file_as_the_adhan_plays_the_builtin_and_says_so(launch, notifications, tmp_path):
    app = launch("--hidden")
    app.hold_page_sync()
    record_adhan_events(app)
    alarm = adhan_alarm(now_ms() + 3000, bad_sound(tmp_path, "text file"))
    replace_schedule(app, [alarm])

    got = wait_events(app, 3, FIRE_WITHIN)
    assert got[0] == ["adhan-sound-error", {"file": "not audio.mp3", "silent": False}]
    assert got[1] == ["adhan-state", True], "the built-in adhan plays"
    assert got[2] == ["adhan", {**alarm, "soundFailed": "not audio.mp3", "silent": False}]
    sentence = "تعذّر تشغيل الملف «not audio.mp3»، فشُغّل الأذان المدمج."
    assert (alarm["title"], alarm["body"] + "\n" + sentence) in notifications.wait_for_count(1)

    win = app.wait_visible()
    harness.wait_for(lambda: keep_above(win.id), timeout=5, what="keep-above")
    press_escape(app)
    harness.wait_for(lambda: not keep_above(win.id), timeout=5, what="keep-above released after Esc")
    assert app.invoke("is_adhan_playing") == ("ok", False)


def test_a_clicked_reminder_with_a_link_shows_the_window_and_hands_the_page_its_url(launch, notifications):
    app = launch("--hidden")
    app.hold_page_sync()
    app.execute("""
        window.__urls = [];
        window.__NORAVEL__.listen('open-url', url => window.__urls.push(url));
        window.__NORAVEL__.ready();
    """)
    reminder = {"id": 7_700_010, "triggerAt": now_ms() + 1000, "kind": "azkar", "event": None,
                "title": "أذكار الصباح", "body": "", "sound": None, "url": "noravel://azkar/morning"}
    plain = {**reminder, "id": 7_700_011, "title": "بلا رابط", "url": None}
    replace_schedule(app, [reminder, plain])

    notifications.wait_for_count(2, timeout=FIRE_WITHIN)
    shown = {n["summary"]: n for n in notifications.notifications()}
    assert shown["أذكار الصباح"]["actions"][0] == "default"
    assert shown["بلا رابط"]["actions"] == []
    assert app.visible_window() is None
    notifications.invoke_action(shown["أذكار الصباح"]["id"])
    app.wait_visible()
    assert harness.wait_for(lambda: app.execute("return window.__urls"), what="open-url") == ["noravel://azkar/morning"]
