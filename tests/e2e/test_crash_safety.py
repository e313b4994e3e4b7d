"""The app killed at a bad moment starts again whole, and stored records it cannot read give way
to defaults. One trial per moment here; tests/crash/trials.py runs a hundred of each."""
import json

import pytest

import crash_scenarios as crash
import harness


@pytest.fixture
def ayah_server(app_env):
    server = crash.SlowAyahServer()
    app_env["NORAVEL_RECITATION_SERVER"] = server.origin
    yield server
    server.stop()


NOTHING_FOUND = {"helpers_left": 0, "partial_files": 0, "incomplete_surahs": 0}


def test_killed_in_the_middle_of_an_ayah_file_the_next_download_completes_the_surah(
        launch, ayah_server, app_data):
    ayah_server.stall.set()  # every file stops halfway until released

    def half_sent():
        assert ayah_server.half_sent.wait(30), "no file reached its halfway point"
        ayah_server.stall.clear()  # the next start's files arrive whole

    try:
        _, findings = crash.download_trial(launch("--hidden"), lambda: launch("--hidden"), app_data, half_sent)
    finally:
        # Released only after the kill: released before, a slow kill let the file finish.
        ayah_server.release.set()
    assert {k: findings[k] for k in NOTHING_FOUND} == NOTHING_FOUND
    # The shared first file was half written, once for both downloads, when the app died:
    # only under its temporary name.
    assert findings["leftover_part_files"] == 1


def test_killed_while_settings_change_fast_the_next_start_reads_a_whole_record(launch, xdg):
    app = launch()
    app.wait_visible()
    # Killed in the middle of the changes: once many went through, while more keep coming.
    def many_changes():
        harness.wait_for(lambda: app.execute("return window.__changes") > 50, timeout=30,
                         what="more than 50 settings changes")
    _, findings = crash.settings_trial(app, launch, xdg["config"], many_changes)
    assert findings["changes_before_kill"] > 10
    assert {k: findings[k] for k in ("helpers_left", "invalid_records", "bad_autostart_entries")} == \
        {"helpers_left": 0, "invalid_records": 0, "bad_autostart_entries": 0}


def test_killed_during_an_adhan_kept_above_nothing_stays_on_top(launch, notifications):
    app = launch("--hidden")
    app.hold_page_sync()
    win_above = lambda: crash.windows_kept_above() or None  # noqa: E731
    _, findings = crash.adhan_trial(app, lambda: launch("--hidden"),
                                    lambda: harness.wait_for(win_above, timeout=30, what="window above"))
    assert findings == {"helpers_left": 0, "left_on_top": 0, "playing_after_restart": 0, "killed_while_above": 1}


# --- unreadable stored records ----------------------------------------------------------

AZKAR_KEY, QURAN_KEY = "noravel-desktop-azkar", "noravel-desktop-quran"
FONT_STEP = 2
SEEDED = {
    crash.SETTINGS_KEY: {"numerals": "latn", "clock": "24h", "autostart": False},
    AZKAR_KEY: {"fontSize": 30},
    QURAN_KEY: {"fontSize": 40, "bookmarks": [{"surah": 2, "ayah": 255, "at": 1}]},
}


def change_each_store(app: harness.App):
    """One change per persisted store, through the screens."""
    tab = "[...document.querySelectorAll('.tabbar button')].find(b => b.textContent.includes('{}'))"
    app.click(tab.format("الأذكار"), what="the adhkar tab's button")
    app.click("document.querySelector('[data-tab=\"azkar\"] button[data-collection]')", what="adhkar list")
    larger = "[...document.querySelectorAll('[aria-label=\"تكبير الخط\"]')].find(b => b.offsetParent)"
    app.click(larger, what="the adhkar reader's larger-text button")
    app.click(tab.format("المصحف"), what="the Quran tab's button")
    app.click("document.querySelector('.quran-row[data-surah=\"1\"]')", what="the surah list")
    app.click(larger, what="the Quran reader's larger-text button")
    app.click("[...document.querySelectorAll('.tabbar button')][0]", what="the first tab's button")
    crash.open_settings(app)
    app.execute("""
        const row = [...document.querySelectorAll('.settings label.row')].find(r => r.textContent.includes('إظهار النافذة'));
        row.querySelector('input').click();
    """)


def holds(stored, record: dict) -> bool:
    """The page stores its whole record: what was seeded must be part of it."""
    return isinstance(stored, dict) and all(stored.get(k) == v for k, v in record.items())


@pytest.mark.parametrize("key,garbage", [
    (crash.SETTINGS_KEY, '{"numerals": "latn", "cl'),  # cut short
    (AZKAR_KEY, "\u0000\ufffd binary"),
    (QURAN_KEY, "[1, 2, 3]"),
    (QURAN_KEY, '{"fontSize": "big", "bookmarks": 5, "lastRead": 7, "downloaded": "x", "reciterId": []}'),
])
def test_garbage_in_one_stored_key_gives_its_defaults_keeps_the_others_and_is_rewritten(launch, key, garbage):
    app = launch()
    app.wait_visible()
    # The page normalises what it loads (a bookmark gains fields), so the seeded records may never
    # read back as written: five rounds then, and the asserts below on the next start decide.
    crash.seed_stores(
        app, {name: garbage if name == key else json.dumps(record) for name, record in SEEDED.items()},
        lambda: all(holds(crash.stored(app, name), record) for name, record in SEEDED.items() if name != key))
    app.close()

    app = launch()
    app.wait_visible()
    change_each_store(app)
    got = {name: crash.stored(app, name) for name in SEEDED}
    assert all(isinstance(record, dict) for record in got.values()), got
    assert crash.settings_problems(got[crash.SETTINGS_KEY]) == []
    settings_kept = key != crash.SETTINGS_KEY
    assert (got[crash.SETTINGS_KEY]["numerals"], got[crash.SETTINGS_KEY]["clock"]) == \
        (("latn", "24h") if settings_kept else ("arab", "12h"))
    assert got[crash.SETTINGS_KEY]["showWindowOnAdhan"] is False  # the change made on this start
    # One press of each larger-text button, from the stored size or from the default one.
    assert got[AZKAR_KEY]["fontSize"] == (24 if key == AZKAR_KEY else 30) + FONT_STEP
    quran = got[QURAN_KEY]
    assert quran["fontSize"] == (30 if key == QURAN_KEY else 40) + FONT_STEP
    assert quran["bookmarks"] == ([] if key == QURAN_KEY else SEEDED[QURAN_KEY]["bookmarks"])
    assert quran["followPlayback"] is True and quran["reciterId"]


def test_an_unreadable_start_at_login_entry_counts_as_off_and_the_switch_rewrites_it(launch, xdg):
    app = launch()
    app.wait_visible()
    # The switch itself may follow the desktop's entry on the reload; the numerals must stay.
    assert crash.seed_stores(app, {crash.SETTINGS_KEY: json.dumps(SEEDED[crash.SETTINGS_KEY] | {"autostart": True})},
                             lambda: holds(crash.stored(app, crash.SETTINGS_KEY), {"numerals": "latn"}))
    app.close()
    entry = xdg["config"] / "autostart" / "com.kelvadro.noravel.desktop"
    entry.parent.mkdir(exist_ok=True)  # the first start may have written one
    entry.write_bytes(b"\x00\xff[Desktop Entry\nExec")

    app = launch()
    app.wait_visible()
    # The desktop cannot start an entry it cannot read: the switch says so, the rest is kept.
    harness.wait_for(lambda: crash.stored(app, crash.SETTINGS_KEY)["autostart"] is False, timeout=30,
                     what="the switch following the entry")
    assert crash.stored(app, crash.SETTINGS_KEY)["numerals"] == "latn"
    crash.open_settings(app)
    app.execute("""
        const row = [...document.querySelectorAll('.settings label.row')].find(r => r.textContent.includes('التشغيل تلقائياً'));
        row.querySelector('input').click();
    """)
    harness.wait_for(lambda: entry.read_bytes().startswith(b"[Desktop Entry]\n"), timeout=30,
                     what="the entry rewritten")
    assert crash.autostart_entry_problems(xdg["config"]) == 0
    assert crash.stored(app, crash.SETTINGS_KEY)["autostart"] is True
