"""The app on a Wayland desktop: the same start, page, adhan and second launch as on X11, under
weston's headless backend with GTK told to use Wayland only (no X display at all).

What X11 tools check elsewhere (a window's map state, keep-above) has no counterpart a client can
read on Wayland, so the page's own visibility stands in for "shown"."""
import shutil
import subprocess
import time

import pytest

import harness

SOCKET = "wayland-noravel"

pytestmark = pytest.mark.skipif(shutil.which("weston") is None, reason="weston is not installed")


@pytest.fixture
def wayland_env(app_env, xdg):
    runtime = xdg["runtime"]
    weston = subprocess.Popen(
        ["weston", "--backend=headless-backend.so", f"--socket={SOCKET}", "--idle-time=0",
         "--width=1280", "--height=900"],
        env={**app_env, "XDG_RUNTIME_DIR": str(runtime)},
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        harness.wait_for(lambda: (runtime / SOCKET).exists() or weston.poll() is not None,
                         timeout=30, what="weston's socket")
        assert weston.poll() is None, "weston did not start"
        env = {k: v for k, v in app_env.items() if k != "DISPLAY"}
        env.update({"GDK_BACKEND": "wayland", "WAYLAND_DISPLAY": SOCKET})
        yield env
    finally:
        weston.terminate()
        try:
            weston.wait(10)
        except subprocess.TimeoutExpired:
            weston.kill()


@pytest.fixture
def start_on_wayland(wayland_env, binary):
    yield from harness.launches(wayland_env, binary)


def visibility(app: harness.App) -> str:
    return app.execute("return document.visibilityState")


def test_on_wayland_the_page_comes_up_and_the_adhan_overlay_opens_and_stops(start_on_wayland):
    app = start_on_wayland()
    harness.wait_for(lambda: visibility(app) == "visible", timeout=20, what="the window shown")
    # The page drew something: a screenshot of a blank surface has a single colour.
    png = app.screenshot()
    assert png[:8] == b"\x89PNG\r\n\x1a\n" and len(png) > 20_000, len(png)

    # An alarm of the host's own, due in two seconds, with the page's sync held so it stays.
    app.hold_page_sync()
    alarm = {"id": 7_700_101, "triggerAt": time.time_ns() // 1_000_000 + 2000, "kind": "adhan", "event": "fajr",
             "title": "حان الآن وقت صلاة الفجر", "body": "مكة المكرمة", "sound": "bundled:nabawi-short", "url": None}
    assert app.invoke("set_schedule", {"alarms": [alarm]}) == ("ok", 1)
    harness.wait_for(lambda: app.execute("return !!document.querySelector('.adhan-overlay')"),
                     timeout=30, what="the adhan overlay")
    assert app.invoke("is_adhan_playing") == ("ok", True)
    app.click("document.querySelector('.adhan-overlay button')", "the overlay's stop button")
    harness.wait_for(lambda: app.invoke("is_adhan_playing") == ("ok", False), timeout=20,
                     what="the adhan stopped")
    harness.wait_for(lambda: not app.execute("return !!document.querySelector('.adhan-overlay')"),
                     timeout=20, what="the overlay closed")


def test_on_wayland_a_second_launch_shows_the_hidden_window(start_on_wayland, wayland_env):
    app = start_on_wayland("--hidden")
    assert app.invoke("set_schedule", {"alarms": []}) == ("ok", 0)
    assert visibility(app) == "hidden"
    second = harness.launch_directly([], wayland_env)
    assert second.returncode == 0, second.stderr
    harness.wait_for(lambda: visibility(app) == "visible", timeout=20, what="the window shown by the second launch")
    assert harness.app_pids() == [app.pid]
