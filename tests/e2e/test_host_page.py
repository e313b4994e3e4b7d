"""The embedded page: its origin and headers, persistent storage, the local-file scheme and
the command bridge."""
import json
import os
from pathlib import Path
from urllib.parse import quote

import pytest

import harness

LOCAL = "noravel-file://localhost"


def local_url(path: str) -> str:
    # The page's own conversion (encodeURIComponent of the absolute path).
    return f"{LOCAL}/{quote(path, safe='')}"


def test_page_is_served_from_inside_the_executable_under_its_own_origin(launch):
    app = launch()
    assert app.execute("return location.href") == "noravel://app/index.html"
    assert app.execute("return [document.documentElement.lang, document.dir, document.characterSet]") == [
        "ar", "rtl", "UTF-8"]
    assert app.execute("return window.isSecureContext") is True
    status, _ = app.fetch("noravel://app/index.html")
    assert status == 200
    content_type = app.execute_async(
        "const done = arguments[0];"
        "fetch('noravel://app/index.html').then(r => done(r.headers.get('content-type')));")
    assert content_type.startswith("text/html")
    assert app.fetch("noravel://app/no-such-file.js")[0] == "refused"


def test_the_window_refuses_remote_scripts_inline_scripts_and_remote_images(launch):
    app = launch("--hidden")
    # There is no network here, so a failed load proves nothing: each refusal must come as a
    # policy violation. A recitation from the allowed audio host is the control that passes.
    app.execute("""
        window.__violations = [];
        window.__inlineRan = false;
        window.__audio = null;
        document.addEventListener('securitypolicyviolation',
            e => window.__violations.push(e.blockedURI));
        const inline = document.createElement('script');
        inline.textContent = 'window.__inlineRan = true;';
        document.head.appendChild(inline);
        const remote = document.createElement('script');
        remote.src = 'https://example.com/remote.js';
        document.head.appendChild(remote);
        const img = document.createElement('img');
        img.src = 'https://example.com/remote.png';
        document.body.appendChild(img);
        const audio = new Audio();
        audio.onerror = () => window.__audio = 'failed';
        audio.onloadedmetadata = () => window.__audio = 'loaded';
        audio.src = 'https://everyayah.com/data/Alafasy_128kbps/001001.mp3';
        audio.load();
        // Directives that default-src does not cover: a base URL, a form's target, a plug-in
        // (even from the page's own origin).
        const base = document.createElement('base');
        base.href = 'https://example.com/base/';
        document.head.appendChild(base);
        base.remove();
        const object = document.createElement('object');
        object.data = 'noravel://app/index.html';
        document.body.appendChild(object);
        const form = document.createElement('form');
        form.action = 'https://example.com/form';
        form.method = 'get';
        document.body.appendChild(form);
        form.submit();
    """)
    blocked = ["inline", "https://example.com/remote.js", "https://example.com/remote.png",
               "https://example.com/base/", "noravel://app/index.html", "https://example.com/form"]

    def refused():  # a form's address may come with its empty query
        return {next((b for b in blocked if v in (b, b + "?")), v) for v in app.execute("return window.__violations")}
    harness.wait_for(lambda: refused() >= set(blocked), timeout=15, what="six policy violations")
    policy = app.execute_async("const done = arguments[0];"
                               "fetch('noravel://app/index.html').then(r => done(r.headers.get('content-security-policy')));")
    for directive in ("base-uri 'none'", "form-action 'none'", "object-src 'none'", "frame-ancestors 'none'"):
        assert directive in policy, policy
    harness.wait_for(lambda: app.execute("return window.__audio"), timeout=30, what="the recitation's outcome")
    assert app.execute("return window.__inlineRan") is False
    assert refused() == set(blocked)


def stored_on_disk(root: Path, text: str) -> bool:
    needles = (text.encode(), text.encode("utf-16-le"))
    for f in root.rglob("*"):
        try:
            data = f.read_bytes() if f.is_file() else b""
        except OSError:
            continue
        if any(n in data for n in needles):
            return True
    return False


def test_stored_value_survives_a_restart_and_a_killed_process(launch, xdg):
    app = launch()
    app.execute("localStorage.setItem('noravel-e2e', 'محفوظ')")
    app.close()
    app = launch("--hidden")
    assert app.execute("return localStorage.getItem('noravel-e2e')") == "محفوظ"
    app.execute("localStorage.setItem('noravel-e2e', 'after kill')")
    # Once the value has reached a file the process can die abruptly without losing it.
    harness.wait_for(lambda: stored_on_disk(xdg["data"], "after kill"), timeout=15, what="value on disk")
    app.kill()
    app.close()
    app = launch("--hidden")
    assert app.execute("return localStorage.getItem('noravel-e2e')") == "after kill"


@pytest.fixture
def recitations(app_data):
    root = app_data / "recitations"
    (root / "r1").mkdir(parents=True)
    (root / "r1" / "001001.mp3").write_bytes(b"ID3 inside")
    evil = app_data / "recitations-evil"
    evil.mkdir()
    (evil / "001001.mp3").write_bytes(b"look-alike")
    (app_data / "secret.txt").write_text("secret")
    (root / "r1" / "out.mp3").symlink_to(app_data / "secret.txt")
    return root


def test_local_file_scheme_serves_only_recitation_files(launch, recitations):
    app = launch("--hidden")
    r = str(recitations)
    inside = f"{r}/r1/001001.mp3"
    assert app.fetch(local_url(inside)) == [200, "ID3 inside"]
    # The page-side conversion (encodeURIComponent) yields the same URL.
    assert app.execute(f"return '{LOCAL}/' + encodeURIComponent(arguments[0])", inside) == local_url(inside)
    escapes = {
        "dot-dot": local_url(f"{r}/r1/../../secret.txt"),
        "raw dot-dot": f"{LOCAL}{r}/r1/../../secret.txt",
        "encoded dots": f"{LOCAL}{r}/r1/%2e%2e/%2e%2e/secret.txt",
        "encoded slashes": f"{LOCAL}/" + r.replace("/", "%2F") + "%2F..%2F..%2Fsecret.txt",
        "link out": local_url(f"{r}/r1/out.mp3"),
        "look-alike folder": local_url(str(recitations.parent / "recitations-evil" / "001001.mp3")),
        "directory": local_url(f"{r}/r1"),
        "outside": local_url("/etc/passwd"),
        "other host": f"noravel-file://elsewhere/{quote(inside, safe='')}",
    }
    answers = {name: app.fetch(url) for name, url in escapes.items()}
    assert all(a[0] == "refused" for a in answers.values()), answers


def test_commands_answer_json_results_and_error_strings(launch):
    app = launch("--hidden")
    now = app.execute("return Date.now()")
    alarms = [
        {"id": 2, "triggerAt": now + 3_600_000, "kind": "notification", "title": "ب", "body": "b", "extra": 1},
        {"id": 1, "triggerAt": now + 60_000, "kind": "adhan", "event": "fajr", "title": "أ", "body": "a",
         "sound": None},
        {"id": 3, "triggerAt": now - 3_600_000, "kind": "notification", "title": "old", "body": "x"},
    ]
    assert app.invoke("set_schedule", {"alarms": alarms}) == ("ok", 2)
    status, nxt = app.invoke("next_alarm")
    assert status == "ok" and nxt == {**alarms[1], "url": None}

    # A bad alarm anywhere fails the whole call and leaves the stored list as it was.
    status, error = app.invoke("set_schedule", {"alarms": [alarms[0], {"triggerAt": now, "kind": "x",
                                                                        "title": "t", "body": "b"}]})
    assert status == "error" and "id" in error and "set_schedule" in error
    assert app.invoke("next_alarm")[1]["id"] == 1

    assert app.invoke("no_such_command")[0] == "error"
    status, error = app.invoke_raw("set_preferences", '{"prefs": {"volume": 1, "volume": 2, '
                                                      '"showWindowOnAdhan": true}}')
    assert status == "error" and "volume" in error
    assert app.invoke_raw("set_schedule", "{not json")[0] == "error"
    assert app.invoke("set_preferences", {"prefs": {"volume": 1, "showWindowOnAdhan": False}}) == ("ok", None)
    assert app.invoke("cancel_recitation_download", {"key": "r1:1"}) == ("ok", None)
    assert app.invoke("release_always_on_top") == ("ok", None)
    assert app.invoke("set_tray_tooltip", {"text": "الفجر ٥:٠٠"}) == ("ok", None)
    assert app.invoke("is_adhan_playing") == ("ok", False)
    answer = app.execute_async(
        "const done = arguments[0];"
        "window.__NORAVEL__.plugin('nothing:here', {}).then(v => done(['ok', v]), e => done(['error', e]));")
    assert answer == ["error", "unknown shell service: nothing:here"]


def test_events_reach_every_listener_after_ready(launch):
    app = launch("--hidden")
    # Subscribe twice, say ready, then make the audio thread emit adhan-state.
    app.execute(
        "window.__seen = [];"
        "window.__NORAVEL__.listen('adhan-state', p => window.__seen.push(['a', p]));"
        "window.__NORAVEL__.listen('adhan-state', p => window.__seen.push(['b', p]));"
        "window.__NORAVEL__.ready();")
    assert app.invoke("play_adhan", {"sound": "bundled:nabawi-short"}) == ("ok", None)
    harness.wait_for(lambda: len(app.execute("return window.__seen")) >= 2, what="adhan-state true")
    assert app.invoke("is_adhan_playing") == ("ok", True)
    assert app.invoke("stop_adhan") == ("ok", None)
    harness.wait_for(lambda: len(app.execute("return window.__seen")) >= 4, what="adhan-state false")
    seen = app.execute("return window.__seen")
    assert sorted(map(tuple, seen)) == [("a", False), ("a", True), ("b", False), ("b", True)]
