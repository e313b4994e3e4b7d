"""The screens inside the running app: the adhan overlay driven by the host's events, and the
tray tooltip that follows the main screen."""
import re

import harness
from test_adhan import adhan_alarm, keep_above, now_ms, replace_schedule

OVERLAY = "document.querySelector('[role=alertdialog]')"
ESCAPE = "\ue00c"


def choose_city(app: harness.App, city_id: str):
    """Picks a city through the screens, as a user would."""
    app.click("document.querySelector('.chip')", what="the city chip on the first screen")
    app.click(f"document.querySelector('.city-row[data-city=\"{city_id}\"]')", what=f"{city_id} in the city picker")
    harness.wait_for(lambda: app.execute("return !!document.querySelector('.main-screen .time-row')"),
                     what="main screen with times")


def overlay(app: harness.App):
    return app.execute(f"""
        const o = {OVERLAY};
        if (!o) return null;
        return {{
            title: o.querySelector('h2').textContent,
            body: o.querySelector('p').textContent,
            button: o.querySelector('button').textContent,
            focused: document.activeElement === o.querySelector('button'),
            hint: o.querySelector('.esc-hint').textContent,
            crescent: o.querySelector('.crescent').textContent,
        }};""")


def press_escape(app: harness.App):
    app.driver.request("POST", f"/session/{app.session}/actions", {"actions": [{
        "type": "key", "id": "keyboard",
        "actions": [{"type": "keyDown", "value": ESCAPE}, {"type": "keyUp", "value": ESCAPE}]}]})


def test_adhan_overlay_follows_the_host_and_esc_stops_it(launch, notifications):
    app = launch()
    win = app.wait_visible()
    choose_city(app, "makkah")
    assert overlay(app) is None
    alarm = adhan_alarm(now_ms() + 3000, "bundled:nabawi")
    replace_schedule(app, [alarm])

    shown = harness.wait_for(lambda: overlay(app), timeout=20, what="adhan overlay")
    assert shown == {"title": alarm["title"], "body": alarm["body"], "button": "إيقاف الأذان",
                     "focused": True, "hint": "أو اضغط Esc", "crescent": "☾"}
    assert app.invoke("is_adhan_playing") == ("ok", True)
    harness.wait_for(lambda: keep_above(win.id), what="window kept above while the adhan plays")

    press_escape(app)
    # Esc sent stop_adhan: playback ends, the host says so, the overlay closes and the
    # window leaves the always-on-top layer.
    harness.wait_for(lambda: app.invoke("is_adhan_playing") == ("ok", False), what="playback stopped")
    harness.wait_for(lambda: overlay(app) is None, what="overlay closed")
    harness.wait_for(lambda: not keep_above(win.id), what="on-top released")
    # Esc with no adhan playing changes nothing.
    press_escape(app)
    assert app.invoke("is_adhan_playing") == ("ok", False)
    assert overlay(app) is None


def test_tray_tooltip_follows_the_main_screen(tray_host, launch):
    app = launch()
    app.wait_visible()
    tray_host.wait_item()
    harness.wait_for(lambda: tray_host.tooltips()[-1] == "نورافل — اختر مدينتك", what="tooltip without a city")

    choose_city(app, "makkah")

    def matches_screen():
        tip = tray_host.tooltips()[-1]
        screen = app.execute("""return [document.querySelector('.next-name').textContent,
                                        document.querySelector('.next-time').textContent,
                                        document.querySelector('.countdown .digits').textContent]""")
        m = re.fullmatch(r"نورافل — (\S+) (.+) \(بعد ([٠-٩]+:[٠-٩]+)\)", tip)
        if not m:
            return False
        name, time, left = m.groups()
        plain = "الظهر" if screen[0] == "الجمعة" else screen[0]
        # the tooltip drops the seconds; the screen may have ticked into the next minute since
        return name == plain and time == screen[1] and screen[2].startswith(left) or False

    harness.wait_for(matches_screen, what="tooltip with the next prayer")

    # Western digits and the 24-hour clock reach the tooltip when the main screen shows again.
    app.click("document.querySelector('.icon-btn')", what="the settings button")
    harness.wait_for(lambda: app.execute("return !!document.querySelector('.settings')"), what="settings")
    app.execute("""
        for (const [label, value] of [['الأرقام', 'latn'], ['نظام الساعة', '24h']]) {
            const s = document.querySelector(`select[aria-label="${label}"]`);
            Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(s, value);
            s.dispatchEvent(new Event('change', {bubbles: true}));
        }
        document.querySelector('.back-btn').click();""")
    harness.wait_for(lambda: re.fullmatch(r"نورافل — \S+ \d\d:\d\d \(بعد \d\d:\d\d\)", tray_host.tooltips()[-1]),
                     what="tooltip in Western digits, 24-hour clock")


def sound_buttons(app: harness.App) -> list[str]:
    return app.execute("return [...document.querySelectorAll('.sound-buttons button')]"
                       ".map(b => b.textContent.trim())")


def test_settings_try_and_stop_follow_the_player(launch):
    app = launch()
    app.wait_visible()
    app.click("document.querySelector('.icon-btn')", what="the settings button")
    harness.wait_for(lambda: sound_buttons(app) == ["تجربة الأذان", "تجربة المختصر"], what="try buttons")

    app.execute("document.querySelector('.sound-buttons .btn.secondary').click()")
    harness.wait_for(lambda: sound_buttons(app) == ["إيقاف"], what="stop button while the short adhan plays")
    assert app.invoke("is_adhan_playing") == ("ok", True)
    app.execute("document.querySelector('.sound-buttons button').click()")
    harness.wait_for(lambda: sound_buttons(app) == ["تجربة الأذان", "تجربة المختصر"], what="try buttons again")
    assert app.invoke("is_adhan_playing") == ("ok", False)

    # Reopened while the host already plays: the page asks the player and shows stop at once.
    app.execute("document.querySelector('.sound-buttons .btn').click()")
    harness.wait_for(lambda: app.invoke("is_adhan_playing") == ("ok", True), what="full adhan playing")
    app.execute("document.querySelector('.back-btn').click()")
    app.click("document.querySelector('.main-screen .icon-btn')", what="the settings button on the main screen")
    harness.wait_for(lambda: sound_buttons(app) == ["إيقاف"], what="stop button on reopening")
    assert app.invoke("stop_adhan") == ("ok", None)
    harness.wait_for(lambda: sound_buttons(app) == ["تجربة الأذان", "تجربة المختصر"], what="end reported by the host")
