"""The `noravel` command runs the app under a supervisor: an app that dies of a crash signal
comes back hidden within moments, takes its alarms from the page again and the next adhan still
sounds; a normal quit ends the supervisor too.

The place is a point on the equator whose solar noon is a little over two minutes away, so the
page itself plans a dhuhr adhan that falls after the crash."""
import math
import os
import signal
import subprocess
import time
from datetime import datetime, timezone
from pathlib import Path

import harness

SUPERVISOR_NAME = "nrv-supervisor"  # the supervisor's process name; the app keeps the executable's


def now_ms() -> int:
    return time.time_ns() // 1_000_000


def longitude_with_noon_at(when_ms: int) -> float:
    """The longitude whose solar noon falls at that instant (the usual equation-of-time
    approximation, good to about a minute)."""
    at = datetime.fromtimestamp(when_ms / 1000, timezone.utc)
    gamma = 2 * math.pi / 365 * (at.timetuple().tm_yday - 1 + (at.hour - 12) / 24)
    eqtime = 229.18 * (0.000075 + 0.001868 * math.cos(gamma) - 0.032077 * math.sin(gamma)
                       - 0.014615 * math.cos(2 * gamma) - 0.040849 * math.sin(2 * gamma))
    minutes = at.hour * 60 + at.minute + at.second / 60
    return max(-179.9, min(179.9, (720 - eqtime - minutes) / 4))


def place_dhuhr(app: harness.App, longitude: float) -> dict:
    """Stores a place on the equator at `longitude`, reloads the page and returns the alarm the
    page then hands the host first."""
    place = {"cityId": "e2e-noon", "name": "خط الاستواء", "latitude": 0, "longitude": longitude,
             "country": "", "timeZone": "UTC"}
    # Emptied first, so the alarm read below comes from the reloaded page.
    assert app.invoke("set_schedule", {"alarms": []}) == ("ok", 0)
    harness.store_settings_and_reload(app, {"location": place})

    seen = []

    def next_dhuhr():
        status, alarm = app.invoke("next_alarm")
        seen[:] = [status, alarm]
        return status == "ok" and alarm and alarm["event"] == "dhuhr" and alarm
    try:
        # A busy machine can take long to load the page again and send its week.
        return harness.wait_for(next_dhuhr, timeout=120, what="the page's dhuhr alarm in the host")
    except TimeoutError as e:
        raise TimeoutError(f"{e}; the host's next alarm was {seen}") from None


def test_an_app_killed_by_sigsegv_while_idle_comes_back_and_the_next_adhan_sounds(
        launch, tmp_path, app_env, notifications):
    # A driven start stores the place and shows which alarm the page plans; it then ends, and the
    # app is started as a user starts it: `noravel --hidden`, under its supervisor.
    app = launch("--hidden")
    target = now_ms() + 150_000
    alarm = place_dhuhr(app, longitude_with_noon_at(target))
    if not 90_000 < alarm["triggerAt"] - now_ms() < 270_000:  # one correction: 4 minutes a degree
        alarm = place_dhuhr(app, longitude_with_noon_at(target) + (alarm["triggerAt"] - target) / 240_000)
    app.close()
    assert 60_000 < alarm["triggerAt"] - now_ms() < 330_000, alarm

    log = tmp_path / "supervisor.log"
    with open(log, "w") as err:
        supervisor = subprocess.Popen(["sh", "-c", 'ulimit -c 0; exec "$0" --hidden', str(harness.binary())],
                                      env=app_env, stdout=subprocess.DEVNULL, stderr=err)
    try:
        first = harness.wait_for(lambda: harness.bus_name_owner(app_env), timeout=60, what="the app on the bus")
        assert first != supervisor.pid
        assert Path(f"/proc/{supervisor.pid}/comm").read_text().strip() == SUPERVISOR_NAME

        killed_at = now_ms()
        os.kill(first, signal.SIGSEGV)
        assert killed_at < alarm["triggerAt"] - 30_000, "no time left before the alarm to show the restart"
        second = harness.wait_for(lambda: (owner := harness.bus_name_owner(app_env)) not in (None, first) and owner,
                                  timeout=60, what="the restarted app on the bus")
        assert not harness.pid_alive(first)
        assert supervisor.poll() is None
        assert "ended by SIGSEGV (Segmentation fault)" in log.read_text()
        assert b"--hidden" in Path(f"/proc/{second}/cmdline").read_bytes().split(b"\0")

        shown = notifications.wait_for_count(1, timeout=(alarm["triggerAt"] - now_ms()) / 1000 + 60)
        assert shown[0][0] == alarm["title"]
        assert harness.pid_alive(second)
    finally:
        # A polite stop of the supervisor ends the app normally, and then itself.
        supervisor.terminate()
        supervisor.wait(30)
        harness.wait_for(lambda: not harness.app_pids(), timeout=30, what="the app to end")
    assert supervisor.returncode == 0
    assert log.read_text().count("ended by") == 1, log.read_text()
