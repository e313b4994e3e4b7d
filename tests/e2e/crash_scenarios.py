"""The app killed (SIGKILL) at chosen moments, and what it must find when it starts again.

Each scenario runs one trial on a running harness.App, kills it `delay` seconds after the
risky work started, checks what the kill left, starts the app again with `relaunch()` and
checks that start. It returns (next app, findings): the next trial can run on that app, and
findings is a dict of counts, all zero when nothing went wrong. The end-to-end tests run one
trial each; tests/crash/trials.py runs many with random delays.
"""
from __future__ import annotations

import http.server
import json
import os
import random
import signal
import subprocess
import threading
import time
from pathlib import Path
from typing import Callable

import harness
from test_adhan import adhan_alarm, keep_above, now_ms

SETTINGS_KEY = "noravel-desktop-settings"
RECITER, SERVER_FOLDER = "crash", "Crash_64kbps"
BASMALA = "001001.mp3"
# Two surahs downloaded at the same time; both begin with the shared basmala file.
SURAH = [BASMALA] + [f"109{ayah:03d}.mp3" for ayah in range(1, 7)]
OTHER_SURAH = [BASMALA] + [f"108{ayah:03d}.mp3" for ayah in range(1, 4)]
ALL_FILES = sorted(set(SURAH + OTHER_SURAH))


def ayah_body(name: str) -> bytes:
    """What the server sends for one file: sizes differ per file, contents name it."""
    size = 24_000 + 3_000 * int(name[3:6])
    tag = b"ID3\x03\x00\x00\x00\x00\x00\x00"  # empty: the rest counts as sound
    return tag + (f"{name} ".encode() * (size // 11 + 1))[:size - len(tag)]


class SlowAyahServer:
    """Serves /data/<folder>/<file> in small chunks with a pause between them, so a file takes
    a good part of a second and a kill lands mid-file. `stall` holds every response after
    its first half until released (a kill at a known point)."""

    CHUNK = 4096

    def __init__(self, pause: float = 0.02):
        self.pause = pause
        self.stall = threading.Event()
        self.release = threading.Event()
        self.half_sent = threading.Event()
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                name = self.path.rsplit("/", 1)[-1]
                if not self.path.startswith(f"/data/{SERVER_FOLDER}/"):
                    self.send_error(404)
                    return
                body = ayah_body(name)
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                try:
                    for at in range(0, len(body), owner.CHUNK):
                        if owner.stall.is_set() and at >= len(body) // 2:
                            owner.half_sent.set()
                            owner.release.wait(60)
                        self.wfile.write(body[at:at + owner.CHUNK])
                        self.wfile.flush()
                        time.sleep(owner.pause)
                except OSError:
                    pass  # the app went away mid-file

            def log_message(self, *args):
                pass

        class Server(http.server.ThreadingHTTPServer):
            daemon_threads = True

            def handle_error(self, request, client_address):
                pass  # a connection the killed app reset

        self.server = Server(("127.0.0.1", 0), Handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    @property
    def origin(self) -> str:
        return f"http://127.0.0.1:{self.server.server_address[1]}"

    def stop(self):
        self.release.set()
        self.server.shutdown()
        self.server.server_close()


def kill_and_collect(app: harness.App) -> dict:
    """SIGKILL to the host; then every process of its tree must end by itself."""
    tree = harness.process_tree(app.pid)
    app.kill()
    try:
        harness.wait_for(lambda: not any(harness.pid_alive(p) for p in tree), timeout=15, what="helpers gone")
        left = 0
    except TimeoutError:
        left = sum(1 for p in tree if harness.pid_alive(p))
    app.close()
    return {"helpers_left": left}


# --- recitation downloads ---------------------------------------------------------------

def surah_folder(app_data: Path) -> Path:
    return app_data / "recitations" / RECITER


def download_args(files: list[str] = SURAH) -> dict:
    return {"key": f"{RECITER}:{files[-1][:3].lstrip('0')}", "reciter": RECITER, "folder": SERVER_FOLDER,
            "files": files}


BOTH = [download_args(SURAH), download_args(OTHER_SURAH)]

# Starts both downloads at once; with `wait`, answers ["ok", [result, result]] or ["error", text].
START_BOTH = """
const done = arguments[arguments.length - 1];
const both = Promise.all(arguments[0].map((a) => window.__NORAVEL__.invoke('download_recitation', a)));
if (!arguments[1]) return done(true);
both.then((r) => done(['ok', r]), (e) => done(['error', String(e)]));
"""


def check_ayah_files(folder: Path) -> dict:
    """Files under a final name that differ from what was served, and temporary leftovers."""
    partial = temporary = 0
    for path in folder.iterdir() if folder.exists() else []:
        if path.name in ALL_FILES:
            partial += path.read_bytes() != ayah_body(path.name)
        else:
            temporary += 1
    return {"partial_files": partial, "temporary_files": temporary}


def download_trial(app: harness.App, relaunch: Callable[[], harness.App], app_data: Path,
                   wait_before_kill: Callable[[], None]) -> tuple[harness.App, dict]:
    folder = surah_folder(app_data)
    app.execute_async(START_BOTH, BOTH, False)
    wait_before_kill()
    findings = kill_and_collect(app)
    after_kill = check_ayah_files(folder)
    findings["partial_files"] = after_kill["partial_files"]
    findings["leftover_part_files"] = after_kill["temporary_files"]  # allowed: never under a final name

    app = relaunch()
    outcome = app.execute_async(START_BOTH, BOTH, True)
    complete = check_ayah_files(folder)
    present = sorted(p.name for p in folder.iterdir())
    findings["incomplete_surahs"] = int(outcome != ["ok", [True, True]] or present != ALL_FILES
                                        or complete["partial_files"] > 0)
    # Files a download skips are the ones it trusts: they must be whole.
    app.invoke("delete_recitation_files", {"reciter": RECITER, "files": ALL_FILES})
    return app, findings


# --- settings changes through the page --------------------------------------------------

# Changes one setting at random through the settings screen, as fast as the page takes it,
# until the page goes away. Sound pickers are left out (one of their choices opens a dialog).
RAPID_CHANGES = """
    const pick = list => list[Math.floor(Math.random() * list.length)];
    const setValue = (el, value, event) => {
        const proto = Object.getPrototypeOf(el);
        Object.getOwnPropertyDescriptor(proto, 'value').set.call(el, value);
        el.dispatchEvent(new Event(event, {bubbles: true}));
    };
    window.__changes = 0;
    const step = () => {
        const root = document.querySelector('.settings');
        if (!root) return;
        const controls = [
            ...root.querySelectorAll('input[type=checkbox], input[type=range], .stepper button'),
            ...[...root.querySelectorAll('select')].filter(s => !(s.getAttribute('aria-label') || '').startsWith('صوت')),
        ];
        const el = pick(controls);
        if (el.tagName === 'SELECT') setValue(el, pick([...el.options]).value, 'change');
        else if (el.type === 'range') setValue(el, String(0.1 + Math.round(Math.random() * 18) * 0.05), 'input');
        else el.click();
        window.__changes++;
        setTimeout(step, Math.random() * 4);
    };
    step();
"""


def open_settings(app: harness.App):
    app.click("document.querySelector('.icon-btn')", what="the settings button")
    harness.wait_for(lambda: app.execute("return !!document.querySelector('.settings .stepper')"),
                     what="settings screen")


def settings_problems(record) -> list[str]:
    """What keeps a stored settings record from being complete and valid (empty when it is)."""
    problems = []

    def need(ok: bool, what: str):
        if not ok:
            problems.append(what)

    def whole(v, lo, hi):
        return isinstance(v, int) and not isinstance(v, bool) and lo <= v <= hi

    def sound(v):
        return isinstance(v, dict) and (v.get("kind") == "system" or (v.get("kind") == "bundled" and
                                        isinstance(v.get("id"), str)) or (v.get("kind") == "file" and v.get("uri")))

    if not isinstance(record, dict):
        return [f"not a record: {record!r}"]
    location = record.get("location", "missing")
    need(location is None or (isinstance(location, dict) and isinstance(location.get("latitude"), (int, float))
                              and isinstance(location.get("timeZone"), str)), "location")
    calc = record.get("calc")
    need(isinstance(calc, dict), "calc")
    if isinstance(calc, dict):
        need(isinstance(calc.get("method"), str), "calc.method")
        need(calc.get("madhab") in ("shafi", "hanafi"), "calc.madhab")
        need(isinstance(calc.get("highLatitudeRule"), str), "calc.highLatitudeRule")
        adjustments = calc.get("adjustments")
        need(isinstance(adjustments, dict) and all(
            whole(adjustments.get(k), -30, 30) for k in ("fajr", "sunrise", "dhuhr", "asr", "maghrib", "isha")),
            "calc.adjustments")
        need(isinstance(calc.get("ramadanIshaExtension"), bool), "calc.ramadanIshaExtension")
    need(whole(record.get("hijriAdjustment"), -2, 2), "hijriAdjustment")
    need(record.get("numerals") in ("arab", "latn"), "numerals")
    need(record.get("clock") in ("12h", "24h"), "clock")
    alerts = record.get("alerts")
    need(isinstance(alerts, dict), "alerts")
    if isinstance(alerts, dict):
        prayers = alerts.get("prayers")
        need(isinstance(prayers, dict) and all(
            isinstance(prayers.get(p), dict) and prayers[p].get("mode") in ("adhan", "short", "notification", "off")
            and whole(prayers[p].get("reminderMinutes"), 0, 60) for p in ("fajr", "dhuhr", "asr", "maghrib", "isha")),
            "alerts.prayers")
        for flag in ("enabled", "sunrise", "azkarMorning", "azkarEvening"):
            need(isinstance(alerts.get(flag), bool), f"alerts.{flag}")
        need(sound(alerts.get("adhanSound")), "alerts.adhanSound")
        for name in ("fajrSound", "shortSound"):
            need(name in alerts and (alerts[name] is None or sound(alerts[name])), f"alerts.{name}")
    volume = record.get("volume")
    need(isinstance(volume, (int, float)) and not isinstance(volume, bool) and 0.1 <= volume <= 1, "volume")
    for flag in ("showWindowOnAdhan", "autostart", "showPhotos"):
        need(isinstance(record.get(flag), bool), flag)
    return problems


def seed_stores(app: harness.App, texts: dict[str, str], kept: Callable[[], bool]) -> bool:
    """Stores each key's text in the page's storage. The page's own start-up may still write
    its record after ours: seed, reload (the old page can write no more), and seed again until
    `kept()` says the records we wrote are the stored ones. False when they never were."""
    for _ in range(5):
        for name, text in texts.items():
            app.execute("localStorage.setItem(arguments[0], arguments[1])", name, text)
        app.mark_page()
        app.execute("setTimeout(() => location.reload(), 0)")
        app.wait_page()
        if kept():
            return True
    return False


def stored(app: harness.App, key: str):
    text = app.execute("return localStorage.getItem(arguments[0])", key)
    try:
        return json.loads(text) if text is not None else None
    except ValueError:
        return text


def autostart_entry_problems(config: Path) -> int:
    """An entry, when there is one, must be a whole desktop entry."""
    entry = config / "autostart" / "com.kelvadro.noravel.desktop"
    if not entry.exists():
        return 0
    text = entry.read_text(errors="replace")
    return int(not (text.startswith("[Desktop Entry]\n") and "\nExec=" in text and text.endswith("\n")))


def settings_trial(app: harness.App, relaunch: Callable[[], harness.App], config: Path,
                   wait_before_kill: Callable[[], None]) -> tuple[harness.App, dict]:
    open_settings(app)
    app.execute(RAPID_CHANGES)
    wait_before_kill()
    changes = app.execute("return window.__changes")
    findings = kill_and_collect(app)
    findings["bad_autostart_entries"] = autostart_entry_problems(config)
    app = relaunch()
    record = stored(app, SETTINGS_KEY)
    problems = settings_problems(record) if record is not None else []
    findings["invalid_records"] = int(bool(problems))
    if problems:
        print(f"invalid settings record ({', '.join(problems)}): {json.dumps(record, ensure_ascii=False)[:400]}")
    # The page started from it: its main screen is drawn.
    harness.wait_for(lambda: app.execute("return !!document.querySelector('.tabbar')"), timeout=30,
                     what="the page drawn")
    findings["changes_before_kill"] = changes
    return app, findings


# --- an adhan with the window kept above ------------------------------------------------

def windows_kept_above() -> list[int]:
    root = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST"], capture_output=True, text=True).stdout
    ids = [int(w.strip(), 16) for w in root.partition("#")[2].split(",") if w.strip()]
    return [w for w in ids if keep_above(w)]


def adhan_trial(app: harness.App, relaunch: Callable[[], harness.App],
                wait_before_kill: Callable[[], None], lead_ms: int = 1500) -> tuple[harness.App, dict]:
    """Kills half a second before the alarm is due plus whatever wait_before_kill waits: as the
    alarm fires, while the window goes above, or while the adhan plays."""
    if not app.execute(f"return localStorage.getItem('{harness.HOLD_SYNC_KEY}') === '1'"):
        app.hold_page_sync()
    assert app.invoke("set_schedule", {"alarms": [adhan_alarm(now_ms() + lead_ms, "bundled:nabawi")]}) == ("ok", 1)
    time.sleep(lead_ms / 1000 - 0.5)
    wait_before_kill()
    was_above = len(windows_kept_above())
    findings = kill_and_collect(app)
    app = relaunch()
    # Anything of the killed instance still drawn or still above, or a new window above.
    findings["left_on_top"] = len(windows_kept_above())
    findings["playing_after_restart"] = int(app.invoke("is_adhan_playing") != ("ok", False))
    findings["killed_while_above"] = int(was_above > 0)
    return app, findings


def random_wait(low: float, high: float, rng: random.Random) -> Callable[[], None]:
    return lambda: time.sleep(rng.uniform(low, high))


def kill_quietly(pid: int):
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
