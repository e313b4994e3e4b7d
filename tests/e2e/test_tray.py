"""The tray item "main" as a panel sees it: registration, left click, menu, tooltip."""
import subprocess
import time

import pytest

import harness
from doubles.desktop import TrayHost, assert_responsive
from test_screens import choose_city

MENU = [("standard", "إظهار نورافل"), ("standard", "إيقاف الأذان"), ("standard", "كتم الأذان القادم"),
        ("separator", None), ("standard", "خروج")]


def test_item_registers_with_its_id_icon_and_initial_tooltip(tray_host, launch):
    launch("--hidden")
    item = tray_host.wait_item()
    assert item.prop("Id") == "com.kelvadro.noravel"
    # What the host read as the item registered, before the page had a say.
    assert tray_host.tooltips()[0] == "نورافل"
    _icon, _pixmaps, _title, tip_body = item.prop("ToolTip")
    assert tip_body == ""
    assert item.prop("ItemIsMenu") is False
    assert item.prop("Title") == "نورافل"
    assert item.prop("Status") == "Active"
    # The application icon itself, as pixels (no themed name to resolve).
    sizes = [(w, h, len(data)) for w, h, data in item.prop("IconPixmap")]
    assert (22, 22, 22 * 22 * 4) in sizes and (16, 16, 16 * 16 * 4) in sizes


def png_as_argb(path) -> bytes:
    rgba = subprocess.run(["convert", str(path), "-depth", "8", "rgba:-"], capture_output=True, check=True).stdout
    return b"".join(bytes((rgba[i + 3], rgba[i], rgba[i + 1], rgba[i + 2])) for i in range(0, len(rgba), 4))


def test_window_and_tray_carry_the_application_icon(tray_host, launch):
    app = launch()
    win = app.wait_visible()
    wm_icon = subprocess.run(["xprop", "-id", str(win.id), "_NET_WM_ICON"], capture_output=True, text=True).stdout
    assert "Icon (16 x 16)" in wm_icon and "Icon (48 x 48)" in wm_icon
    pixmaps = {(w, h): bytes(data) for w, h, data in tray_host.wait_item().prop("IconPixmap")}
    icon16 = harness.ROOT / "data/icons/hicolor/16x16/apps/com.kelvadro.noravel.png"
    assert pixmaps[(16, 16)] == png_as_argb(icon16)


def test_item_registers_again_with_each_tray_host_that_appears(tmp_path, launch):
    app = launch()
    app.wait_visible()
    # The first host comes after the app; the second replaces it after it vanished.
    for n in range(2):
        host = TrayHost(tmp_path / f"host-{n}.json")
        try:
            assert host.wait_item().prop("Id") == "com.kelvadro.noravel"
        finally:
            host.stop()
    assert_responsive(app)


def active_window() -> int:
    out = subprocess.run(["xdotool", "getactivewindow"], capture_output=True, text=True).stdout.strip()
    return int(out) if out else 0


def test_left_click_toggles_the_active_window(tray_host, launch):
    app = launch()
    win = app.wait_visible()
    harness.wait_for(lambda: active_window() == win.id, what="the window active")
    item = tray_host.wait_item()
    item.call("Activate", 10, 10)
    app.wait_hidden()
    item.call("Activate", 10, 10)
    win = app.wait_visible()
    assert (win.width, win.height) == (460, 780)


def test_left_click_on_a_minimized_window_restores_it(tray_host, launch):
    app = launch()
    win = app.wait_visible()
    subprocess.run(["xdotool", "windowminimize", str(win.id)], check=True)
    app.wait_hidden()
    tray_host.wait_item().call("Activate", 10, 10)
    assert app.wait_visible().id == win.id


def test_left_click_on_a_covered_window_raises_it(tray_host, launch):
    app = launch()
    win = app.wait_visible()
    cover = subprocess.Popen(["/usr/bin/python3", "-c", COVERING_WINDOW])
    try:
        harness.wait_for(lambda: active_window() not in (0, win.id), what="another window on top")
        tray_host.wait_item().call("Activate", 10, 10)
        harness.wait_for(lambda: active_window() == win.id, what="the window raised and focused")
        assert app.visible_window() is not None, "a covered window is raised, not hidden"
    finally:
        cover.kill()
        cover.wait()


# A large window of another application that takes the focus.
COVERING_WINDOW = """
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
w = Gtk.Window(title="cover")
w.set_default_size(900, 900)
w.connect("destroy", Gtk.main_quit)
w.present()
Gtk.main()
"""


@pytest.mark.parametrize("method", ["SecondaryActivate", "ContextMenu"])
def test_secondary_click_never_toggles(tray_host, launch, method):
    app = launch()
    app.wait_visible()
    item = tray_host.wait_item()
    item.call(method, 10, 10)
    # The click was answered and a command has passed through the main loop since: a wrong
    # toggle would have unmapped the window already.
    assert app.invoke("is_adhan_playing") == ("ok", False)
    assert app.visible_window() is not None


def test_menu_has_its_entries_in_order_without_accelerators(tray_host, launch):
    launch("--hidden")
    menu = tray_host.wait_item().menu()
    assert [(e["type"], e["label"]) for e in menu] == MENU
    # Nothing plays yet, so there is nothing to stop.
    assert [e["enabled"] for e in menu] == [True, False, True, True, True]
    assert not any("shortcut" in e["props"] for e in menu)


def test_show_restores_a_minimized_window(tray_host, launch):
    app = launch()
    win = app.wait_visible()
    subprocess.run(["xdotool", "windowminimize", str(win.id)], check=True)
    app.wait_hidden()
    tray_host.wait_item().click("إظهار نورافل")
    assert app.wait_visible().id == win.id


def test_show_brings_back_a_hidden_start(tray_host, launch):
    app = launch("--hidden")
    tray_host.wait_item().click("إظهار نورافل")
    assert app.wait_visible().width == 460


def test_stop_with_nothing_playing_changes_nothing(tray_host, launch):
    app = launch()
    app.wait_visible()
    tray_host.wait_item().click("إيقاف الأذان")
    # The click was answered; the command's round trip passes after anything it set off.
    assert app.invoke("is_adhan_playing") == ("ok", False)
    assert app.alive() and app.visible_window() is not None


def test_stop_silences_a_playing_adhan(tray_host, launch):
    app = launch("--hidden")
    item = tray_host.wait_item()
    assert app.invoke("play_adhan", {"sound": None}) == ("ok", None)
    harness.wait_for(lambda: app.invoke("is_adhan_playing") == ("ok", True), what="adhan playing")
    stop_enabled = lambda: next(e["enabled"] for e in item.menu() if e["label"] == "إيقاف الأذان")  # noqa: E731
    harness.wait_for(stop_enabled, what="the stop item enabled while playing")
    item.click("إيقاف الأذان")
    harness.wait_for(lambda: app.invoke("is_adhan_playing") == ("ok", False), what="adhan stopped")
    harness.wait_for(lambda: not stop_enabled(), what="the stop item disabled again")


def test_mute_turns_the_next_adhan_into_a_notification_and_says_so(tray_host, launch):
    app = launch("--hidden")
    item = tray_host.wait_item()
    choose_city(app, "makkah")

    def next_alarm():
        return app.invoke("next_alarm")[1] or {}

    adhan = harness.wait_for(lambda: next_alarm().get("kind") == "adhan" and next_alarm(), timeout=30,
                             what="the next adhan at the host")
    item.click("كتم الأذان القادم")
    harness.wait_for(lambda: next_alarm().get("id") == adhan["id"] and next_alarm().get("kind") == "notification",
                     timeout=30, what="the same alarm sent again as a notification only")
    assert next_alarm()["sound"] is None
    harness.wait_for(lambda: any(t.endswith(" · الأذان القادم مكتوم") for t in tray_host.tooltips()), timeout=30,
                     what="the tooltip saying the coming adhan is muted")


def test_quit_ends_a_hidden_app_with_exit_code_zero(tray_host, app_env, binary):
    # Started as a user would (no driver in between), so its exit code is ours to see.
    app = subprocess.Popen([str(binary), "--hidden"], env=app_env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    try:
        tray_host.wait_item().click("خروج")
        assert app.wait(15) == 0
    finally:
        if app.poll() is None:
            app.kill()
            app.wait()
    harness.wait_for(lambda: not harness.app_pids(binary), what="no app process")


def test_set_tray_tooltip_reaches_the_tray_host(tray_host, launch):
    app = launch("--hidden")
    item = tray_host.wait_item()
    # The page's own text first, so that it cannot replace the test's before the host reads it.
    harness.wait_for(lambda: "نورافل — اختر مدينتك" in tray_host.tooltips(), timeout=30, what="the page's own tooltip")
    text = "الظهر بعد ٣٥ دقيقة"
    assert app.invoke("set_tray_tooltip", {"text": text}) == ("ok", None)
    harness.wait_for(lambda: text in tray_host.tooltips(), what="tooltip re-read by the host")


def test_tooltip_steps_show_each_from_its_time_on(tray_host, launch):
    app = launch("--hidden")
    tray_host.wait_item()
    # The page's own text first, so that it cannot replace the test's plan.
    harness.wait_for(lambda: "نورافل — اختر مدينتك" in tray_host.tooltips(), timeout=30, what="the page's own tooltip")
    now = int(time.time() * 1000)
    steps = [{"at": now + 1500, "text": "الظهر بعد ٢ دقيقة"}, {"at": now + 3000, "text": "الظهر بعد دقيقة"}]
    assert app.invoke("set_tray_tooltip", {"text": "الظهر بعد ٣ دقائق", "upcoming": steps}) == ("ok", None)
    seen = {}  # each step's text → when this test first saw it at the tray host

    def both_seen():
        tips = tray_host.tooltips()
        for step in steps:
            if step["text"] in tips:
                seen.setdefault(step["text"], time.time() * 1000)
        return len(seen) == len(steps)
    harness.wait_for(both_seen, timeout=20, interval=0.05, what="both planned tooltips at the tray host")
    assert tray_host.tooltips()[-3:] == ["الظهر بعد ٣ دقائق", *(step["text"] for step in steps)]
    for step in steps:  # never before its time
        assert seen[step["text"]] >= step["at"], step


@pytest.mark.parametrize("mode", ["silent", "error"])
def test_a_broken_tray_host_blocks_nothing(tmp_path, launch, mode):
    host = TrayHost(tmp_path / f"{mode}-host.json", mode=mode)
    try:
        app = launch()
        app.wait_visible()
        assert app.invoke("set_tray_tooltip", {"text": "x"}) == ("ok", None)
        assert_responsive(app)
    finally:
        host.stop()


def test_no_tray_host_at_all_still_runs_and_second_launch_shows(launch, app_env):
    app = launch("--hidden")
    assert app.invoke("set_tray_tooltip", {"text": "x"}) == ("ok", None)
    second = harness.launch_directly([], app_env)
    assert second.returncode == 0, second.stderr
    assert app.wait_visible().width == 460
