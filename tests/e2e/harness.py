"""Drives the real executable through WebKitWebDriver and inspects its window with X tools.

Other end-to-end modules reuse this: start_app() gives an App with script execution,
bridge calls, window geometry and the app's process ids.
"""
from __future__ import annotations

import base64
import ctypes
import json
import os
import signal
import socket
import subprocess
import time
import urllib.error
import urllib.request
from dataclasses import dataclass
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
APP_ID = "com.kelvadro.noravel"


def binary() -> Path:
    path = Path(os.environ.get("NORAVEL_BINARY", ROOT / "build" / "bin" / "noravel")).resolve()
    if not path.exists():
        raise RuntimeError(f"{path} does not exist; build the app first")
    return path


def free_port() -> int:
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(predicate, timeout: float = 10.0, interval: float = 0.1, what: str = "condition"):
    """Polls until predicate() returns something truthy; returns it or raises TimeoutError."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimeoutError(f"timed out waiting for {what}")
        time.sleep(interval)


class WebDriverError(RuntimeError):
    pass


class WebDriver:
    """Minimal W3C WebDriver client over HTTP for one WebKitWebDriver process."""

    def __init__(self, env: dict[str, str]):
        self.port = free_port()
        self.process = subprocess.Popen(
            ["WebKitWebDriver", f"--port={self.port}"],
            env=env, stdout=subprocess.DEVNULL, stderr=None if os.environ.get("NORAVEL_E2E_VERBOSE") else subprocess.DEVNULL,
            start_new_session=True)
        self.base = f"http://127.0.0.1:{self.port}"
        wait_for(self._up, timeout=10, what="WebKitWebDriver")

    def _up(self) -> bool:
        try:
            return bool(self.request("GET", "/status").get("ready"))
        except (OSError, WebDriverError):
            return False

    def request(self, method: str, path: str, body: dict | None = None, timeout: float = 60):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(self.base + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=timeout) as resp:
                payload = json.loads(resp.read() or b"{}")
        except urllib.error.HTTPError as err:
            payload = json.loads(err.read() or b"{}")
            value = payload.get("value", {})
            raise WebDriverError(f"{value.get('error')}: {value.get('message')}") from None
        return payload.get("value")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


@dataclass
class Window:
    id: int
    x: int
    y: int
    width: int
    height: int
    viewable: bool


def screen_size() -> tuple[int, int]:
    out = subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True, text=True, check=True).stdout
    w, h = out.split()
    return int(w), int(h)


def window_info(window_id: int) -> Window | None:
    out = subprocess.run(["xwininfo", "-id", str(window_id)], capture_output=True, text=True)
    if out.returncode != 0:
        return None
    fields = {}
    for line in out.stdout.splitlines():
        if ":" in line:
            key, _, value = line.strip().partition(":")
            fields[key.strip()] = value.strip()
    return Window(window_id, int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]),
                  int(fields["Width"]), int(fields["Height"]), fields.get("Map State") == "IsViewable")


def _adopt_orphans():
    """Makes this process the one that adopts the orphans of whatever it starts, so that an app
    whose launcher ended (the driver, a relaunch, a detached start) stays in this process's tree
    instead of moving to init, where it could not be told from another run's app."""
    PR_SET_CHILD_SUBREAPER = 36
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


_adopt_orphans()


def app_pids(exe: Path | None = None) -> list[int]:
    """Live processes this test run started (its own process tree) that run the app's executable
    (the web engine's helpers run other binaries). Another run's app on the same machine, even
    from the same executable, is never among them."""
    exe = (exe or binary()).resolve()
    pids = []
    for pid in process_tree(os.getpid()):
        try:
            if pid != os.getpid() and Path(os.readlink(f"/proc/{pid}/exe")) == exe and pid_alive(pid):
                pids.append(pid)
        except OSError:
            continue
    return sorted(pids)


def bus_name_owner(env: dict[str, str], name: str = "com.kelvadro.noravel") -> int | None:
    """Process id that owns NAME on the session bus of ENV, None while nobody does."""
    reply = subprocess.run(
        ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
         "org.freedesktop.DBus.GetConnectionUnixProcessID", f"string:{name}"],
        env=env, capture_output=True, text=True, timeout=10)
    if reply.returncode != 0:
        return None
    return int(reply.stdout.split()[-1])


def process_tree(pid: int) -> list[int]:
    """pid and all its descendants."""
    children: dict[int, list[int]] = {}
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                ppid = int((entry / "stat").read_text().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                continue
            children.setdefault(ppid, []).append(int(entry.name))
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(children.get(p, []))
    return out


def web_processes(app_pid: int) -> list[int]:
    """The web engine's page processes under the app process `app_pid`."""
    found = []
    for pid in process_tree(app_pid):
        try:
            if Path(f"/proc/{pid}/comm").read_text().strip().startswith("WebKitWebProces"):
                found.append(pid)
        except OSError:
            continue
    return found


def launch_directly(args: list[str], env: dict[str, str], timeout: float = 15) -> subprocess.CompletedProcess:
    """Runs the executable as a user would (no driver), waiting for it to exit."""
    return subprocess.run([str(binary()), *args], env=env, capture_output=True, text=True, timeout=timeout)


def exit_status_wrapper(folder: Path) -> tuple[Path, Path]:
    """A launcher for the driver that runs the app and writes its exit status into a file, for
    tests that must see how an app started under the driver ended. Returns (launcher, file)."""
    status = folder / "exit-status"
    launcher = folder / "noravel-with-status"
    launcher.write_text(f'#!/bin/sh\n"{binary()}" "$@"\necho $? > "{status}"\n')
    launcher.chmod(0o755)
    return launcher, status


# The page reads this local-storage key at start; "1" keeps it from sending its own alarm list.
HOLD_SYNC_KEY = "noravel-e2e:hold-schedule-sync"
SETTINGS_KEY = "noravel-desktop-settings"


def store_settings_and_reload(app: "App", record: dict, timeout: float = 60):
    """Stores the settings record and reloads the page until the reloaded page holds the
    record's place (by its city id): a page still saving its own settings as it unloads can write over ours,
    and then they are stored again."""
    place = record.get("location")

    def stored_and_loaded():
        app.execute("localStorage.setItem(arguments[0], arguments[1])", SETTINGS_KEY, json.dumps(record))
        app.mark_page()
        app.execute("setTimeout(() => location.reload(), 0)")
        app.wait_page()
        kept = json.loads(app.execute("return localStorage.getItem(arguments[0])", SETTINGS_KEY) or "{}")
        return (kept.get("location") or {}).get("cityId") == (place or {}).get("cityId")
    wait_for(stored_and_loaded, timeout=timeout, interval=1.0, what="the settings stored and loaded")


def launches(env: dict[str, str], exe: Path):
    """A fixture's body: yields a function that starts an App in `env`; at the end closes every
    app it started and checks that none of their processes is left."""
    started: list[App] = []

    def start(*args: str, launcher: Path | None = None) -> App:
        app = App(list(args), env, launcher)
        started.append(app)
        return app

    yield start
    for app in started:
        app.close()
    assert not app_pids(exe), "an app process outlived its test"


class App:
    """One running instance, started and controlled by WebKitWebDriver in automation mode."""

    def __init__(self, args: list[str], env: dict[str, str], launcher: Path | None = None):
        self.env = env
        self.closed = False
        self.driver = WebDriver(env)
        caps = {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {
            "binary": str(launcher or binary()), "args": ["--automation", *args]}}}}
        try:
            self.session = self.driver.request("POST", "/session", caps)["sessionId"]
        except Exception:
            self.driver.stop()
            raise
        # The instance is the one that owns the application's name on this test's bus, started
        # under this test's driver (whatever launcher or wrapper lies in between).
        self.pid = wait_for(self._own_instance, timeout=20, what="the started app to own the application's name")
        self.wait_page()

    def _own_instance(self) -> int | None:
        owner = bus_name_owner(self.env, APP_ID)
        return owner if owner in process_tree(self.driver.process.pid) else None

    # --- page ---
    def wait_page(self, timeout: float = 20):
        """Until a freshly loaded page has its bridge; a page marked by mark_page() is not it."""
        def loaded():
            try:
                return self.execute("return !window.__e2eOldPage && !!window.__NORAVEL__"
                                    " && document.readyState === 'complete'")
            except WebDriverError:
                return False  # between two documents
        wait_for(loaded, timeout=timeout, what="page with bridge")

    def mark_page(self):
        """Marks the current document, so wait_page() waits for the next one."""
        self.execute("window.__e2eOldPage = true")

    def hold_page_sync(self):
        """Reloads the page with its own schedule sync switched off for the rest of the test,
        so alarms the test sets stay as they are. Listeners set up before are gone."""
        self.execute(f"localStorage.setItem('{HOLD_SYNC_KEY}', '1')")
        self.mark_page()
        self.execute("setTimeout(() => location.reload(), 0)")
        self.wait_page()

    def click(self, element: str, what: str, timeout: float = 30):
        """Clicks the element the script expression `element` finds, once the page shows it."""
        wait_for(lambda: self.execute(f"const e = {element}; if (!e) return false; e.click(); return true;"),
                 timeout=timeout, what=what)

    def execute(self, script: str, *args):
        return self.driver.request("POST", f"/session/{self.session}/execute/sync",
                                   {"script": script, "args": list(args)})

    def screenshot(self) -> bytes:
        """The web view as the window shows it, as PNG."""
        # Under a busy Wayland compositor WebKit's first snapshot can wait for a frame that never
        # comes, while the next request is answered at once: ask again rather than wait longer.
        shot = []

        def taken() -> bool:
            try:
                shot.append(self.driver.request("GET", f"/session/{self.session}/screenshot", timeout=30))
            except TimeoutError:
                return False
            return True

        wait_for(taken, timeout=300, what="a screenshot of the web view")
        return base64.b64decode(shot[0])

    def set_window_size(self, width: int, height: int):
        self.driver.request("POST", f"/session/{self.session}/window/rect", {"width": width, "height": height})

    def execute_async(self, script: str, *args):
        """The script's last argument is the callback that ends it."""
        return self.driver.request("POST", f"/session/{self.session}/execute/async",
                                   {"script": script, "args": list(args)})

    def invoke(self, command: str, args: dict | None = None):
        """Calls an application command through the page's bridge: ("ok", value) or ("error", text)."""
        return tuple(self.execute_async(
            "const done = arguments[2];"
            "window.__NORAVEL__.invoke(arguments[0], arguments[1])"
            ".then(v => done(['ok', v]), e => done(['error', e]));",
            command, args if args is not None else {}))

    def invoke_raw(self, command: str, args_json_text: str):
        """Sends argument text as is (for malformed JSON)."""
        return tuple(self.execute_async(
            "const done = arguments[2];"
            "window.webkit.messageHandlers.noravel.postMessage(JSON.stringify("
            "{kind: 'invoke', name: arguments[0], args: arguments[1]}))"
            ".then(t => { const a = JSON.parse(t); done(a.ok ? ['ok', a.value] : ['error', a.error]); },"
            " e => done(['error', String(e)]));",
            command, args_json_text))

    def fetch(self, url: str):
        """fetch() from the page: [status, text] or ['refused', message]."""
        return self.execute_async(
            "const done = arguments[1];"
            "fetch(arguments[0]).then(async r => done([r.status, await r.text()]),"
            " e => done(['refused', String(e)]));", url)

    # --- window ---
    def windows(self) -> list[Window]:
        out = subprocess.run(["xdotool", "search", "--pid", str(self.pid)], capture_output=True, text=True)
        infos = [window_info(int(w)) for w in out.stdout.split()]
        return [w for w in infos if w and w.width > 1 and w.height > 1]

    def visible_window(self) -> Window | None:
        return next((w for w in self.windows() if w.viewable), None)

    def wait_visible(self, timeout: float = 10) -> Window:
        return wait_for(self.visible_window, timeout=timeout, what="visible window")

    def wait_hidden(self, timeout: float = 10) -> bool:
        return wait_for(lambda: self.visible_window() is None, timeout=timeout, what="hidden window")

    # --- process ---
    def alive(self) -> bool:
        return self.pid in app_pids()

    def web_processes(self) -> list[int]:
        """The web engine's page processes serving this instance."""
        return web_processes(self.pid)

    def kill(self):
        """Ends the app abruptly (SIGKILL), as a crash or power loss would."""
        self.helpers = process_tree(self.pid)
        try:
            os.kill(self.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        wait_for(lambda: self.pid not in app_pids(), timeout=10, what="app exit")

    def close(self):
        if self.closed:
            return
        self.closed = True
        tree = process_tree(self.pid) if self.alive() else getattr(self, "helpers", [])
        try:
            self.driver.request("DELETE", f"/session/{self.session}", timeout=15)
        except (OSError, WebDriverError):
            pass
        self.driver.stop()
        # The driver ends the app; its web engine helpers follow. Nothing of this instance may
        # outlive the test (a late helper could still hold the storage of the next start).
        try:
            wait_for(lambda: not any(pid_alive(p) for p in tree), timeout=5, what="app exit")
        except TimeoutError:
            for pid in tree:
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            wait_for(lambda: not any(pid_alive(p) for p in tree), timeout=5, what="app killed")


def pid_alive(pid: int) -> bool:
    try:
        state = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0]
    except (OSError, IndexError):
        return False
    return state != "Z"
