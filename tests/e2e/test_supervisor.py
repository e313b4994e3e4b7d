"""The `noravel` command runs the app under a supervisor: an app that dies of a crash signal
comes back hidden within moments, takes its alarms from the page again and the next adhan still
sounds; a normal quit ends the supervisor too.

The driven launch goes through the supervisor here (NORAVEL_SUPERVISE_AUTOMATION); the place is
a point on the equator whose solar noon is two minutes away, so the page itself plans a dhuhr
adhan that falls after the crash."""
import math
import os
import signal
import time
from datetime import datetime, timezone
from pathlib import Path

import harness

SETTINGS_KEY = "noravel-desktop-settings"
SUPERVISOR_NAME = "nrv-supervisor"  # the supervisor's process name; the app keeps the executable's


def now_ms() -> int:
    return time.time_ns() // 1_000_000


def supervised_launcher(folder: Path) -> tuple[Path, Path]:
    """A launcher for the driver that starts the app under its supervisor, without core files;
    returns it and the file that collects the supervisor's standard error."""
    log = folder / "supervisor.log"
    launcher = folder / "noravel-supervised"
    launcher.write_text(f'#!/bin/sh\nulimit -c 0\nNORAVEL_SUPERVISE_AUTOMATION=1 exec "{harness.binary()}" "$@" '
                        f'2>>"{log}"\n')
    launcher.chmod(0o755)
    return launcher, log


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
    app.execute("localStorage.setItem(arguments[0], JSON.stringify({location: arguments[1]}))", SETTINGS_KEY, place)
    app.mark_page()
    app.execute("setTimeout(() => location.reload(), 0)")
    app.wait_page()

    def next_dhuhr():
        status, alarm = app.invoke("next_alarm")
        return status == "ok" and alarm and alarm["event"] == "dhuhr" and alarm
    return harness.wait_for(next_dhuhr, timeout=30, what="the page's dhuhr alarm in the host")


def test_an_app_killed_by_sigsegv_while_idle_comes_back_and_the_next_adhan_sounds(
        launch, tmp_path, app_env, notifications):
    launcher, log = supervised_launcher(tmp_path)
    app = launch("--hidden", launcher=launcher)
    supervisor = next(p for p in harness.app_pids() if Path(f"/proc/{p}/comm").read_text().strip() == SUPERVISOR_NAME)
    first = harness.wait_for(lambda: harness.bus_name_owner(app_env), timeout=30, what="the app on the bus")
    assert first != supervisor

    target = now_ms() + 120_000
    alarm = place_dhuhr(app, longitude_with_noon_at(target))
    if not 60_000 < alarm["triggerAt"] - now_ms() < 240_000:  # one correction: 4 minutes a degree
        alarm = place_dhuhr(app, longitude_with_noon_at(target) + (alarm["triggerAt"] - target) / 240_000)
    assert 45_000 < alarm["triggerAt"] - now_ms() < 300_000, alarm

    try:
        killed_at = now_ms()
        os.kill(first, signal.SIGSEGV)
        assert killed_at < alarm["triggerAt"] - 30_000, "no time left before the alarm to show the restart"
        second = harness.wait_for(lambda: (harness.bus_name_owner(app_env) or first) != first
                                  and harness.bus_name_owner(app_env), timeout=60, what="the restarted app on the bus")
        assert harness.pid_alive(supervisor)
        assert "ended by SIGSEGV (Segmentation fault)" in log.read_text()
        args = Path(f"/proc/{second}/cmdline").read_bytes().split(b"\0")
        assert b"--hidden" in args

        shown = notifications.wait_for_count(1, timeout=(alarm["triggerAt"] - now_ms()) / 1000 + 60)
        assert shown[0][0] == alarm["title"]
        assert harness.pid_alive(second)
    finally:
        # A polite stop of the supervisor ends the app normally, and then itself.
        os.kill(supervisor, signal.SIGTERM)
        harness.wait_for(lambda: not harness.app_pids(), timeout=30, what="supervisor and app to end")
    assert log.read_text().count("ended by") == 1, log.read_text()
