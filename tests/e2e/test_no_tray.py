"""Closing the window on a desktop without a tray: the app keeps running for the adhan and
says so once, with the way back (launching it again from the applications menu)."""
import json
import subprocess

import harness
from test_services import plugin

NOTICE = ("نورافل ما زال يعمل",
          "أُغلقت النافذة وبقي التطبيق يعمل ليرفع الأذان في وقته. لفتحها من جديد شغّل نورافل من قائمة التطبيقات.")


def close_window(app: harness.App):
    win = app.wait_visible()
    subprocess.run(["wmctrl", "-i", "-c", hex(win.id)], check=True)
    app.wait_hidden()


def notices_up_to_marker(app: harness.App, notifications, marker: str) -> list[tuple[str, str]]:
    """Every notification up to a page notification sent now: the host's queue keeps their
    order, so a notice the close had sent would stand before the marker."""
    assert plugin(app, "notification:notify", {"title": marker, "body": ""}) == ("ok", None)
    shown = harness.wait_for(
        lambda: [(n["summary"], n["body"]) for n in notifications.notifications()]
        if any(n["summary"] == marker for n in notifications.notifications()) else None,
        what=f"the marker notification {marker!r}")
    return shown[:shown.index((marker, ""))]


def test_without_a_tray_the_first_close_says_the_app_keeps_running_once(launch, app_env, app_data, notifications):
    app = launch()
    close_window(app)
    assert notifications.wait_for_count(1) == [NOTICE]
    assert app.alive()
    assert app.invoke("set_schedule", {"alarms": []}) == ("ok", 0)
    assert json.loads((app_data / "host-state.json").read_text())["closeNoticeShown"] is True

    # The way back the notice names: launching the app again shows the window.
    second = harness.launch_directly([], app_env)
    assert second.returncode == 0, second.stderr
    close_window(app)
    assert notices_up_to_marker(app, notifications, "بعد الإغلاق الثاني") == [NOTICE]

    # A later start remembers that it was said.
    app.close()
    again = launch()
    close_window(again)
    assert notices_up_to_marker(again, notifications, "بعد إعادة التشغيل") == [NOTICE, ("بعد الإغلاق الثاني", "")]
    assert again.alive()


def test_with_a_tray_closing_says_nothing(launch, app_data, tray_host, notifications):
    app = launch()
    tray_host.wait_item()
    close_window(app)
    assert notices_up_to_marker(app, notifications, "بعد الإغلاق") == []
    assert not (app_data / "host-state.json").exists()
