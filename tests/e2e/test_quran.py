"""The Quran tab in the real window: the reading position outlives the app."""
import json

import harness

QURAN_KEY = "noravel-desktop-quran"


def open_quran_tab(app: harness.App):
    app.execute("""
        [...document.querySelectorAll('.tabbar button')].find(b => b.textContent.includes('المصحف')).click();
    """)
    harness.wait_for(lambda: app.execute("return !!document.querySelector('.quran-row[data-surah=\"2\"]')"),
                     timeout=30, what="the surah list")


def last_read(app: harness.App):
    stored = app.execute(f"return localStorage.getItem('{QURAN_KEY}')")
    return json.loads(stored).get("lastRead") if stored else None


def test_the_reading_position_is_where_the_reader_left_it_after_a_restart(launch):
    app = launch()
    app.wait_visible()
    open_quran_tab(app)
    app.execute("document.querySelector('.quran-row[data-surah=\"2\"]').click()")
    harness.wait_for(lambda: app.execute("return !!document.querySelector('.ayah[data-ayah=\"40\"]')"),
                     timeout=30, what="al-Baqarah drawn")
    app.execute("""
        const body = document.querySelector('.reader-body');
        const block = body.querySelector('.ayah[data-ayah="40"]');
        body.scrollTop += block.getBoundingClientRect().top - body.getBoundingClientRect().top;
    """)
    harness.wait_for(lambda: (last_read(app) or {}).get("ayah") == 40, timeout=30, what="position saved")
    app.close()

    app = launch()
    app.wait_visible()
    assert {k: last_read(app)[k] for k in ("surah", "ayah")} == {"surah": 2, "ayah": 40}
    open_quran_tab(app)
    card = harness.wait_for(lambda: app.execute(
        "const c = document.querySelector('.continue-card'); return c && c.textContent"), what="continue card")
    assert "سورة البقرة · الآية ٤٠" in card
