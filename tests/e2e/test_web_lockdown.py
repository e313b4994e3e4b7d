"""The page's web process locked down: inside WebKit's bubblewrap sandbox where bubblewrap
works, without it (one warning, the page still up) where it cannot; the page may write the
clipboard («نسخ الآية») but not read it."""
import os
import subprocess
import sys

import harness
from test_page_recovery import HostLog
from test_quran import open_quran_tab, open_surah

# «نسخ الآية» copies the standard text, not the font's encoding.
BASMALA = (harness.ROOT / "data/quran/copy-text.txt").read_text().split("\n")[0]
BASMALA_COPY = f"﴿{BASMALA}﴾\n[الفاتحة: ١]"
NO_SANDBOX = "runs without WebKit's sandbox"


def namespaces(pid: int) -> dict[str, str]:
    # WebKit gives the web process its own pid, network and host-name namespaces (not IPC).
    return {ns: os.readlink(f"/proc/{pid}/ns/{ns}") for ns in ("pid", "net", "uts")}


def test_the_web_process_runs_in_its_own_namespaces(launch, app_env, tmp_path):
    log = HostLog(tmp_path, app_env)
    app = launch("--log-file", str(log.path))
    web = harness.wait_for(app.web_processes, timeout=30, what="the page's web process")
    host = namespaces(app.pid)
    for pid in web:
        inside = namespaces(pid)
        assert all(inside[ns] != host[ns] for ns in inside), (inside, host)
    assert NO_SANDBOX not in log.text()


def test_where_bubblewrap_cannot_work_the_page_comes_up_without_the_sandbox(launch, app_env, tmp_path):
    fake = tmp_path / "bwrap"
    fake.write_text("#!/bin/sh\necho 'bwrap: No permissions to create new namespace' >&2\nexit 1\n")
    fake.chmod(0o755)
    app_env["NORAVEL_TEST_BWRAP"] = str(fake)
    log = HostLog(tmp_path, app_env)
    app = launch("--log-file", str(log.path))  # waits for the page with its bridge
    app.wait_visible()
    assert app.invoke("set_schedule", {"alarms": []}) == ("ok", 0)
    web = harness.wait_for(app.web_processes, timeout=30, what="the page's web process")
    assert all(namespaces(pid)["pid"] == namespaces(app.pid)["pid"] for pid in web)
    lines = [line for line in log.text().splitlines() if NO_SANDBOX in line]
    assert len(lines) == 1 and "No permissions to create new namespace" in lines[0], lines


def element(app: harness.App, css: str) -> str:
    found = app.driver.request("POST", f"/session/{app.session}/element", {"using": "css selector", "value": css})
    return next(iter(found.values()))


def real_click(app: harness.App, css: str, what: str):
    """A click through the driver's input, which the page sees as the user's own gesture."""
    eid = harness.wait_for(lambda: app.execute(f"return !!document.querySelector({css!r})") and element(app, css),
                           timeout=30, what=what)
    app.driver.request("POST", f"/session/{app.session}/element/{eid}/click", {})


def x_clipboard() -> str:
    script = ("import gi; gi.require_version('Gtk', '3.0');"
              "from gi.repository import Gtk, Gdk;"
              "print(Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).wait_for_text() or '', end='')")
    return subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=30).stdout


def test_the_page_writes_the_clipboard_for_copy_ayah_but_cannot_read_it(launch):
    app = launch()
    app.wait_visible()
    open_quran_tab(app)
    open_surah(app, 1, 1)
    real_click(app, '.ayah[data-ayah="1"] .quran-text', "ayah 1's text")
    real_click(app, ".ayah-menu button:nth-of-type(3)", "the menu item نسخ الآية")
    harness.wait_for(lambda: x_clipboard() == BASMALA_COPY, timeout=15, what="the ayah on the clipboard")
    read = app.execute_async("const done = arguments[0];"
                             "navigator.clipboard.readText().then(t => done(['read', t]), e => done(['refused', String(e)]));")
    assert read[0] == "refused", read
    # Scripts of their own get no clipboard commands: no paste of what is on it, no copy
    # without the user's click.
    pasted = app.execute("""
        const area = document.createElement('textarea');
        document.body.appendChild(area);
        area.focus();
        const ran = document.execCommand('paste');
        const text = area.value;
        area.remove();
        return [ran, text];""")
    assert pasted == [False, ""], pasted
    assert app.execute("return document.execCommand('copy')") is False
    assert x_clipboard() == BASMALA_COPY
