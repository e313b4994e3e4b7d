"""The app through hard moments: its web process killed under it, and a quit from the tray
while an adhan plays."""
import os
import signal
import subprocess

import harness
from test_adhan import FIRE_WITHIN, adhan_alarm, keep_above, now_ms


def reminder(alarm_id: int, trigger_at: int, title: str) -> dict:
    return {"id": alarm_id, "triggerAt": trigger_at, "kind": "reminder", "event": "asr",
            "title": title, "body": "القاهرة", "sound": None, "url": None}


NO_CITY_TOOLTIP = "نورافل — اختر مدينتك"


def test_a_killed_web_process_reloads_the_page_and_alarms_keep_firing(launch, tray_host, notifications):
    app = launch("--hidden")
    # The page sets its own tooltip once its first screen is up. A text of the test's in between
    # makes the reloaded page's own show again, so that it cannot land after ours.
    harness.wait_for(lambda: NO_CITY_TOOLTIP in tray_host.tooltips(), timeout=30, what="the page's own tooltip")
    assert app.invoke("set_tray_tooltip", {"text": "e2e before reload"}) == ("ok", None)
    harness.wait_for(lambda: tray_host.tooltips()[-1:] == ["e2e before reload"], what="the test's first tooltip")
    app.hold_page_sync()
    harness.wait_for(lambda: tray_host.tooltips()[-1:] == [NO_CITY_TOOLTIP], timeout=30,
                     what="the reloaded page's own tooltip")
    assert app.invoke("set_schedule", {"alarms": [reminder(1, now_ms() + 8000, "قبل")]}) == ("ok", 1)
    # A tooltip of the test's own: the page puts its own back only when it starts again.
    assert app.invoke("set_tray_tooltip", {"text": "e2e"}) == ("ok", None)
    harness.wait_for(lambda: tray_host.tooltips()[-1:] == ["e2e"], what="the test's tooltip")
    killed = app.web_processes()
    assert killed, "no web process found"

    # The driver's session ends with its page; from here on only the desktop doubles watch.
    for pid in killed:
        os.kill(pid, signal.SIGKILL)
    harness.wait_for(lambda: tray_host.tooltips()[-1] == NO_CITY_TOOLTIP, timeout=30,
                     what="the reloaded page's own tooltip")
    assert app.web_processes() and not set(killed) & set(app.web_processes())
    assert ("قبل", "القاهرة") in notifications.wait_for_count(1, timeout=FIRE_WITHIN)
    assert app.alive()


def windows_kept_above() -> list[str]:
    root = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST"], capture_output=True, text=True).stdout
    ids = [w.strip() for w in root.partition("#")[2].split(",") if w.strip()]
    return [w for w in ids if keep_above(int(w, 16))]


def test_quit_from_the_tray_while_an_adhan_plays_ends_cleanly(tray_host, notifications, launch, tmp_path):
    launcher, exit_status = harness.exit_status_wrapper(tmp_path)
    app = launch("--hidden", launcher=launcher)
    item = tray_host.wait_item()
    app.hold_page_sync()
    assert app.invoke("set_schedule", {"alarms": [adhan_alarm(now_ms() + 2000, "bundled:nabawi")]}) == ("ok", 1)
    harness.wait_for(lambda: app.invoke("is_adhan_playing") == ("ok", True), timeout=FIRE_WITHIN,
                     what="the adhan playing")
    win = app.wait_visible()
    harness.wait_for(lambda: keep_above(win.id), timeout=10, what="window kept above")
    processes = harness.process_tree(app.pid)

    item.click("خروج")
    status = harness.wait_for(lambda: exit_status.exists() and exit_status.read_text().strip(), timeout=30,
                              what="the app's exit")
    assert status == "0"
    harness.wait_for(lambda: not any(harness.pid_alive(p) for p in processes), timeout=15,
                     what="every process of the app gone")
    assert harness.window_info(win.id) is None
    assert windows_kept_above() == []
