"""The page's shell services on the real desktop stand-ins: notifications and start at login."""
import shlex
import subprocess

import pytest

import harness
from doubles.desktop import NotificationServer, assert_responsive


def plugin(app: harness.App, name: str, args: dict | None = None):
    """Calls a shell service through the page's bridge: ("ok", value) or ("error", text)."""
    return tuple(app.execute_async(
        "const done = arguments[2];"
        "window.__NORAVEL__.plugin(arguments[0], arguments[1])"
        ".then(v => done(['ok', v]), e => done(['error', String(e)]));",
        name, args or {}))


def test_permission_is_granted_without_asking(launch):
    app = launch("--hidden")
    assert plugin(app, "notification:is_permission_granted") == ("ok", True)
    assert plugin(app, "notification:request_permission") == ("ok", "granted")


def test_a_page_notification_reaches_the_server(notifications, launch):
    app = launch("--hidden")
    title, body = "تذكير", "بقي ١٠ دقائق على صلاة العصر"
    assert plugin(app, "notification:notify", {"title": title, "body": body}) == ("ok", None)
    assert (title, body) in notifications.wait_for_count(1)
    sent = next(n for n in notifications.notifications() if n["summary"] == title)
    assert sent["app_name"] == "Noravel"
    assert sent["hints"].get("desktop-entry") == harness.APP_ID


@pytest.mark.parametrize("mode", ["silent", "error"])
def test_a_broken_notification_server_blocks_nothing(tmp_path, launch, mode):
    server = NotificationServer(tmp_path / f"{mode}.json", mode=mode)
    try:
        app = launch()
        app.wait_visible()
        for i in range(3):
            assert plugin(app, "notification:notify", {"title": f"t{i}", "body": "b"}) == ("ok", None)
        harness.wait_for(lambda: server.record().get("calls", 0) >= 1, what="the server being asked")
        # The window and the commands still answer while the server sits on the call.
        assert_responsive(app)
        assert server.notifications() == []
    finally:
        server.stop()


def test_a_server_that_holds_the_call_leaves_only_the_newest_waiting(tmp_path, launch):
    server = NotificationServer(tmp_path / "held.json", mode="hold")
    try:
        app = launch("--hidden")
        assert plugin(app, "notification:notify", {"title": "0", "body": "b"}) == ("ok", None)
        harness.wait_for(lambda: server.record().get("calls", 0) >= 1, what="the first call held")
        # Twenty more while the server sits on the first: each answers at once.
        for i in range(1, 21):
            assert plugin(app, "notification:notify", {"title": str(i), "body": "b"}) == ("ok", None)
        assert app.invoke("set_schedule", {"alarms": []}) == ("ok", 0)

        server.release()
        # Sixteen wait behind the held one; the oldest beyond them were dropped.
        shown = server.wait_for_count(17, timeout=30)
        assert [title for title, _body in shown] == ["0", *map(str, range(5, 21))]
    finally:
        server.stop()


def test_notify_without_text_is_refused(launch):
    app = launch("--hidden")
    status, message = plugin(app, "notification:notify", {"title": 5})
    assert status == "error" and "title" in message


def autostart_entries(xdg) -> list:
    folder = xdg["config"] / "autostart"
    return sorted(folder.iterdir()) if folder.exists() else []


def exec_line(entry) -> list[str]:
    lines = [l for l in entry.read_text().splitlines() if l.startswith("Exec=")]
    assert len(lines) == 1
    return shlex.split(lines[0][len("Exec="):])


def test_autostart_enable_twice_writes_one_entry_and_disable_removes_it(launch, xdg, binary):
    app = launch("--hidden")
    # The page lines start at login up with its own setting as it starts (on by default);
    # let that pass, then begin from "off".
    try:
        harness.wait_for(lambda: autostart_entries(xdg), timeout=8, what="the page's own autostart entry")
    except TimeoutError:
        pass
    assert plugin(app, "autostart:disable") == ("ok", None)
    assert plugin(app, "autostart:is_enabled") == ("ok", False)
    assert autostart_entries(xdg) == []

    for _ in range(2):
        assert plugin(app, "autostart:enable") == ("ok", None)
        assert plugin(app, "autostart:is_enabled") == ("ok", True)
    entries = autostart_entries(xdg)
    assert [e.name for e in entries] == ["com.kelvadro.noravel.desktop"]
    assert exec_line(entries[0]) == [str(binary), "--hidden"]

    assert plugin(app, "autostart:disable") == ("ok", None)
    assert autostart_entries(xdg) == []
    assert plugin(app, "autostart:is_enabled") == ("ok", False)
    # Disabling what is already off is no error.
    assert plugin(app, "autostart:disable") == ("ok", None)


@pytest.mark.parametrize("name,args", [
    ("dialog:open", {"filterName": "ملفات صوتية", "extensions": ["mp3", "*"]}),
    ("dialog:open", {"extensions": ["mp3"]}),
    ("dialog:ask", {"title": "نورافل"}),
])
def test_malformed_dialog_requests_are_refused_without_a_dialog(launch, name, args):
    app = launch()
    app.wait_visible()
    status, _message = plugin(app, name, args)
    assert status == "error"
    assert len([w for w in app.windows() if w.viewable]) == 1


def start_plugin(app: harness.App, name: str, args: dict) -> None:
    """Calls a shell service without waiting; its answer lands in window.__answer."""
    app.execute("window.__answer = null;"
                "window.__NORAVEL__.plugin(arguments[0], arguments[1])"
                ".then(v => window.__answer = ['ok', v], e => window.__answer = ['error', String(e)]);",
                name, args)


def wait_dialog(app: harness.App, main_id: int) -> harness.Window:
    return harness.wait_for(lambda: next((w for w in app.windows() if w.viewable and w.id != main_id), None),
                            timeout=15, what="a dialog window")


def input_focus() -> int:
    """The top-level window that holds the X input focus."""
    out = subprocess.run(["xdotool", "getwindowfocus"], capture_output=True, text=True).stdout.strip()
    return int(out) if out.isdigit() else 0


def wait_answer(app: harness.App):
    return tuple(harness.wait_for(lambda: app.execute("return window.__answer"), timeout=15, what="the answer"))


def test_question_dialog_closed_without_confirming_answers_false(launch):
    app = launch()
    main = app.wait_visible()
    start_plugin(app, "dialog:ask", {"message": "هل تريد إيقاف التنزيل؟", "title": "نورافل", "kind": "warning",
                                      "okLabel": "نعم", "cancelLabel": "إلغاء"})
    dialog = wait_dialog(app, main.id)
    name = subprocess.run(["xdotool", "getwindowname", str(dialog.id)], capture_output=True, text=True).stdout
    assert name.strip() == "نورافل"
    subprocess.run(["wmctrl", "-i", "-c", hex(dialog.id)], check=True)
    assert wait_answer(app) == ("ok", False)
    assert app.visible_window().id == main.id


def test_file_dialog_answers_the_typed_path_or_null_on_cancel(launch, tmp_path):
    app = launch()
    main = app.wait_visible()
    chosen = tmp_path / "my adhan.MP3"
    chosen.write_bytes(b"ID3")
    request = {"filterName": "ملفات صوتية", "extensions": ["mp3", "wav", "ogg", "m4a", "flac"]}

    start_plugin(app, "dialog:open", request)
    dialog = wait_dialog(app, main.id)
    subprocess.run(["wmctrl", "-i", "-c", hex(dialog.id)], check=True)
    assert wait_answer(app) == ("ok", None)

    start_plugin(app, "dialog:open", request)
    dialog = wait_dialog(app, main.id)
    # Typed as a person would: the location entry, the path, Enter.
    subprocess.run(["xdotool", "windowactivate", "--sync", str(dialog.id)], check=True)
    # Active for the window manager is not yet the X input focus that the keys go to.
    harness.wait_for(lambda: input_focus() == dialog.id, what="the keyboard focus in the dialog")

    # The first keys can reach the dialog before the location entry that Ctrl+L opens takes them
    # (the path then lacks its start and the dialog stays open). For as long as the dialog stays
    # open, the whole path is typed again over what the entry holds, as a person would.
    def answered():
        answer = app.execute("return window.__answer")
        shown = harness.window_info(dialog.id)
        if not answer and shown and shown.viewable:
            # `type` takes every word after it as text: Enter goes in a call of its own.
            subprocess.run(["xdotool", "key", "ctrl+l", "ctrl+a", "type", "--delay", "20", str(chosen)], check=True)
            subprocess.run(["xdotool", "key", "Return"], check=True)
        return answer
    assert tuple(harness.wait_for(answered, timeout=30, interval=3.0, what="the answer to the typed path")) == \
        ("ok", str(chosen))
