"""The page's web process dying under the app: loaded again after a growing pause, an error
page with a retry button after too many deaths, and the alarms firing all the while."""
import json
import os
import signal
import subprocess
from pathlib import Path

import harness
from test_adhan import now_ms
from test_lifecycle import reminder


class HostLog:
    """The host's own log (--log-file), with the bridge's "page ready" lines."""

    def __init__(self, folder: Path, app_env: dict[str, str]):
        self.path = folder / "host.log"
        app_env["G_MESSAGES_DEBUG"] = "noravel-bridge"

    def text(self) -> str:
        try:
            return self.path.read_text(errors="replace")
        except OSError:
            return ""

    def count(self, words: str) -> int:
        return self.text().count(words)

    def wait_for(self, words: str, count: int = 1, timeout: float = 60) -> None:
        harness.wait_for(lambda: self.count(words) >= count, timeout=timeout,
                         what=f"{count} × {words!r} in the host's log")


ERROR_PAGE_BACKGROUND = "srgb(16,36,58)"


def corner_colour(window_id: int, png: Path) -> str:
    """Takes a screenshot of the window into `png`; the colour near its top corner."""
    subprocess.run(["import", "-window", str(window_id), str(png)], check=True)
    return subprocess.run(["convert", str(png), "-format", "%[pixel:p{8,8}]", "info:"],
                          capture_output=True, text=True, check=True).stdout.strip()


def kill_web_processes(app: harness.App) -> list[int]:
    pids = harness.wait_for(app.web_processes, timeout=30, what="the page's web process")
    for pid in pids:
        os.kill(pid, signal.SIGKILL)
    return pids


def test_a_web_process_that_keeps_dying_is_reloaded_ever_later_then_gives_the_error_page(
        launch, app_env, tmp_path, notifications):
    log = HostLog(tmp_path, app_env)
    app = launch("--log-file", str(log.path))
    win = app.wait_visible()
    app.hold_page_sync()
    log.wait_for("page ready", 2)
    # Due while the page keeps dying: the host fires it without the page.
    assert app.invoke("set_schedule", {"alarms": [reminder(1, now_ms() + 20_000, "أثناء التعطل")]}) == ("ok", 1)

    # The driver's session ends with its page; from here on the log and the doubles watch.
    for n, pause in enumerate([1000, 2000, 4000, 8000]):
        ready = log.count("page ready")
        killed = kill_web_processes(app)
        log.wait_for(f"loading the page again in {pause} ms")
        log.wait_for("page ready", ready + 1)
        assert not set(killed) & set(app.web_processes()), f"death {n + 1}: the killed process still serves"

    kill_web_processes(app)
    log.wait_for("showing the error page")
    ready = log.count("page ready")
    assert ("أثناء التعطل", "القاهرة") in notifications.wait_for_count(1, timeout=90)
    assert app.alive()
    # The error page fills the window at its default and its smallest size.
    for width, height in ((460, 780), (380, 600)):
        subprocess.run(["xdotool", "windowsize", str(win.id), str(width), str(height)], check=True)
        harness.wait_for(lambda: (w := harness.window_info(win.id)) and (w.width, w.height) == (width, height),
                         what=f"the window at {width}x{height}")
        png = tmp_path / f"error-page-{width}x{height}.png"
        harness.wait_for(lambda: corner_colour(win.id, png) == ERROR_PAGE_BACKGROUND, timeout=15,
                         what=f"the error page drawn at {width}x{height}")
        if os.environ.get("NORAVEL_E2E_SCREENSHOTS"):
            (Path(os.environ["NORAVEL_E2E_SCREENSHOTS"]) / png.name).write_bytes(png.read_bytes())

    # The retry button has the focus; Enter presses it, as a click would.
    subprocess.run(["xdotool", "windowactivate", "--sync", str(win.id)], check=True)
    subprocess.run(["xdotool", "key", "--clearmodifiers", "Return"], check=True)
    log.wait_for("loading the page again at the user's request")
    log.wait_for("page ready", ready + 1)
    assert harness.wait_for(app.web_processes, timeout=30, what="the page's web process after the retry")
    assert app.alive()


def environment(pid: int) -> dict[str, str]:
    pairs = Path(f"/proc/{pid}/environ").read_bytes().split(b"\0")
    return dict(p.decode(errors="replace").partition("=")[::2] for p in pairs if p)


def parent(pid: int) -> int:
    return int(Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[1])


def start_as_a_user(args: list[str], env: dict[str, str]) -> subprocess.Popen:
    """The `noravel` command as a launcher runs it: under its supervisor, no driver."""
    return subprocess.Popen([str(harness.binary()), *args], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)


def stop(launched: subprocess.Popen):
    launched.terminate()
    launched.wait(30)
    harness.wait_for(lambda: not harness.app_pids(), timeout=30, what="the app's exit")


FALLBACK = "starting again without WebKit's DMA-BUF renderer"


def test_a_page_that_dies_at_its_first_start_starts_again_without_dmabuf_and_keeps_that(app_env, app_data, tmp_path):
    # Test builds only: the web process dies at once while the DMA-BUF renderer is on.
    app_env["NORAVEL_TEST_WEB_PROCESS_NEEDS_DMABUF_OFF"] = "1"
    log = HostLog(tmp_path, app_env)
    state = app_data / "host-state.json"
    launched = start_as_a_user(["--log-file", str(log.path)], app_env)
    try:
        log.wait_for(FALLBACK)
        log.wait_for("page ready")
        app = harness.wait_for(lambda: harness.bus_name_owner(app_env), timeout=30, what="the app on the bus")
        assert environment(app).get("WEBKIT_DISABLE_DMABUF_RENDERER") == "1"  # the new image's own
        assert json.loads(state.read_text())["dmabufRendererOff"] is True
        # The same process went on under its supervisor, which saw no exit.
        assert harness.app_pids() == sorted([launched.pid, app])
        assert parent(app) == launched.pid
        assert log.count(FALLBACK) == 1
    finally:
        stop(launched)

    # The next start draws without it from the first moment.
    launched = start_as_a_user(["--log-file", str(log.path)], app_env)
    try:
        log.wait_for("page ready", 2)
        app = harness.wait_for(lambda: harness.bus_name_owner(app_env), timeout=30, what="the app on the bus")
        # Set by the host before its web view: the web process it started inherited it.
        web = harness.wait_for(lambda: harness.web_processes(app), timeout=30, what="the page's web process")
        assert all(environment(pid).get("WEBKIT_DISABLE_DMABUF_RENDERER") == "1" for pid in web)
        assert log.count(FALLBACK) == 1
    finally:
        stop(launched)

    # --reset-renderer clears the choice: the renderer is tried again (and here fails again).
    launched = start_as_a_user(["--reset-renderer", "--log-file", str(log.path)], app_env)
    try:
        log.wait_for(FALLBACK, 2)
        log.wait_for("page ready", 3)
        assert json.loads(state.read_text())["dmabufRendererOff"] is True
    finally:
        stop(launched)
