"""The window "main": size, centring, start hidden, close to hide, single instance."""

import pytest

import harness


def centre_offset(win: harness.Window) -> tuple[float, float]:
    sw, sh = harness.screen_size()
    return (win.x + win.width / 2 - sw / 2, win.y + win.height / 2 - sh / 2)


def test_shown_centred_at_its_default_size_with_title(launch):
    app = launch()
    win = app.wait_visible()
    assert (win.width, win.height) == (460, 780)
    dx, dy = centre_offset(win)
    # The frame the window manager adds may shift the client area by its title bar.
    assert abs(dx) <= 2 and abs(dy) <= 40, (dx, dy)
    assert app.execute("return document.title") == "نورافل"
    active = harness.subprocess.run(["xdotool", "getactivewindow"], capture_output=True, text=True).stdout.strip()
    assert active and int(active) == win.id
    # The minimum size holds against a smaller request.
    harness.subprocess.run(["xdotool", "windowsize", str(win.id), "200", "200"], check=True)
    resized = harness.wait_for(lambda: (w := harness.window_info(win.id)) and w.width != 460 and w,
                               what="resize")
    assert (resized.width, resized.height) == (380, 600)


@pytest.mark.parametrize("args", [["--hidden=1"], ["--HIDDEN"]])
def test_look_alike_flags_still_show_the_window(launch, args):
    app = launch(*args)
    assert app.wait_visible().width == 460


def test_hidden_start_keeps_the_window_hidden_while_the_page_works(launch):
    app = launch("--hidden")
    # The page has loaded and a command has passed through the main loop since the start:
    # a window shown at start would be mapped by now.
    assert app.invoke("set_schedule", {"alarms": []}) == ("ok", 0)
    assert app.execute("return document.visibilityState") == "hidden"
    assert app.visible_window() is None


def test_close_hides_and_the_process_keeps_running(launch):
    app = launch()
    win = app.wait_visible()
    harness.subprocess.run(["wmctrl", "-i", "-c", hex(win.id)], check=True)
    app.wait_hidden()
    assert app.alive()
    # Page and bridge still answer with the window hidden.
    assert app.invoke("set_schedule", {"alarms": []}) == ("ok", 0)


def test_start_without_a_display_fails_with_its_message(app_env):
    env = {k: v for k, v in app_env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    result = harness.launch_directly([], env)
    assert result.returncode == 1
    assert result.stderr.strip() == "error while running Noravel: cannot open display"
    assert not harness.app_pids()


@pytest.mark.parametrize("flag", ["--help", "-h"])
def test_help_names_the_command(app_env, flag):
    result = harness.launch_directly([flag], app_env)
    assert result.returncode == 0, result.stderr
    assert "\n  noravel [OPTION" in result.stdout, result.stdout
    assert "com.kelvadro" not in result.stdout
    assert "--hidden" in result.stdout
    assert not harness.app_pids()


@pytest.mark.parametrize("first_args,second_args,prepare", [
    (["--hidden"], [], "none"),
    ([], ["--hidden"], "close"),
    ([], ["--hidden", "anything", "--else"], "minimize"),
    (["--hidden"], ["--hidden"], "no display for the second"),
])
def test_second_launch_brings_the_first_window_forward(launch, app_env, first_args, second_args, prepare):
    app = launch(*first_args)
    if prepare.startswith("no display"):
        app_env = {k: v for k, v in app_env.items() if k != "DISPLAY"}
    elif prepare != "none":
        win = app.wait_visible()
        cmd = ["wmctrl", "-i", "-c", hex(win.id)] if prepare == "close" else ["xdotool", "windowminimize", str(win.id)]
        harness.subprocess.run(cmd, check=True)
        app.wait_hidden()
    second = harness.launch_directly(second_args, app_env)
    assert second.returncode == 0, second.stderr
    win = app.wait_visible()
    assert (win.width, win.height) == (460, 780)
    assert harness.app_pids() == [app.pid]
    active = harness.wait_for(
        lambda: harness.subprocess.run(["xdotool", "getactivewindow"], capture_output=True, text=True).stdout.strip(),
        what="active window")
    assert int(active) == win.id
