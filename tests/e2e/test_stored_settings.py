"""Stored settings the page did not write itself: a wrongly typed field never switches the adhan
off, and a start-at-login entry the desktop disabled stays as the desktop left it."""
import json

import pytest

import harness
from test_screens import choose_city

SETTINGS_KEY = "noravel-desktop-settings"


def stored_settings(app: harness.App) -> dict:
    return json.loads(app.execute(f"return localStorage.getItem('{SETTINGS_KEY}')") or "{}")


@pytest.mark.parametrize("field,value", [
    ("volume", "loud"),
    ("volume", None),
    ("volume", 1e308),
    ("showWindowOnAdhan", "yes"),
    ("alerts", {"enabled": True, "prayers": {"fajr": "adhan", "dhuhr": [1, 2]}}),
])
def test_a_wrongly_typed_field_still_leaves_the_week_of_alarms_with_the_host(launch, field, value):
    app = launch("--hidden")
    choose_city(app, "makkah")
    harness.wait_for(lambda: stored_settings(app).get("location"), what="the chosen city stored")
    broken = {**stored_settings(app), field: value}
    app.execute(f"localStorage.setItem('{SETTINGS_KEY}', arguments[0])", json.dumps(broken))
    app.close()

    app = launch("--hidden")
    # Nothing sent a schedule in this run but the page's own sync.
    alarm = harness.wait_for(lambda: app.invoke("next_alarm")[1], timeout=30, what="alarms at the host")
    assert alarm["triggerAt"] > 0


def test_an_entry_the_desktop_disabled_survives_a_start(launch, xdg, binary):
    folder = xdg["config"] / "autostart"
    folder.mkdir()
    entry = folder / "com.kelvadro.noravel.desktop"
    text = f"[Desktop Entry]\nType=Application\nName=Noravel\nExec={binary} --hidden\nHidden=true\n"
    entry.write_text(text)

    app = launch("--hidden")
    # The page takes the desktop's word into its own setting instead of rewriting the entry.
    harness.wait_for(lambda: stored_settings(app).get("autostart") is False, timeout=30,
                     what="the page storing the desktop's choice")
    assert entry.read_text() == text
    assert app.execute("return JSON.parse(localStorage.getItem(arguments[0])).autostart", SETTINGS_KEY) is False
