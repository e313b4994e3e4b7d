"""The Quran tab in the real window: the harakat are drawn, the reading position outlives the app."""
import json
import subprocess

import harness

QURAN_KEY = "noravel-desktop-quran"


def open_quran_tab(app: harness.App):
    app.click("[...document.querySelectorAll('.tabbar button')].find(b => b.textContent.includes('المصحف'))",
              what="the Quran tab's button")
    harness.wait_for(lambda: app.execute("return !!document.querySelector('.quran-row[data-surah=\"2\"]')"),
                     timeout=30, what="the surah list")


def open_surah(app: harness.App, surah: int, ayah: int):
    app.click(f"document.querySelector('.quran-row[data-surah=\"{surah}\"]')", what=f"surah {surah} in the list")
    harness.wait_for(lambda: app.execute(f"return !!document.querySelector('.ayah[data-ayah=\"{ayah}\"]')"),
                     timeout=30, what=f"surah {surah} drawn")


def last_read(app: harness.App):
    stored = app.execute(f"return localStorage.getItem('{QURAN_KEY}')")
    return json.loads(stored).get("lastRead") if stored else None


def test_the_reading_position_is_where_the_reader_left_it_after_a_restart(launch):
    app = launch()
    app.wait_visible()
    open_quran_tab(app)
    open_surah(app, 2, 40)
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


def ayah_offset(app: harness.App, ayah: int) -> float:
    """The ayah block's top relative to the reader body's visible top, in pixels."""
    return app.execute(f"""
        const body = document.querySelector('.reader-body');
        const block = body.querySelector('.ayah[data-ayah="{ayah}"]');
        return block.getBoundingClientRect().top - body.getBoundingClientRect().top;
    """)


def scroll_to_top(app: harness.App, ayah: int):
    app.execute(f"""
        const body = document.querySelector('.reader-body');
        const block = body.querySelector('.ayah[data-ayah="{ayah}"]');
        body.scrollTop += block.getBoundingClientRect().top - body.getBoundingClientRect().top;
    """)


def test_the_ayah_being_read_stays_at_the_top_through_resizes_and_text_sizes(launch):
    app = launch()
    app.wait_visible()
    app.set_window_size(460, 780)
    open_quran_tab(app)
    open_surah(app, 2, 255)
    scroll_to_top(app, 255)
    harness.wait_for(lambda: (last_read(app) or {}).get("ayah") == 255, timeout=30, what="255 saved")
    # every write of the reading position from here on
    app.execute(f"""
        window.__positions = [];
        const set = Storage.prototype.setItem;
        Storage.prototype.setItem = function (k, v) {{
            if (k === '{QURAN_KEY}') window.__positions.push(JSON.parse(v).lastRead.ayah);
            return set.call(this, k, v);
        }};
    """)
    steps = [
        ("resize to 380x600", lambda: app.set_window_size(380, 600)),
        ("larger text", lambda: app.execute("document.querySelector('[aria-label=\"تكبير الخط\"]').click()")),
        ("resize to 1000x900", lambda: app.set_window_size(1000, 900)),
        ("smaller text", lambda: app.execute("document.querySelector('[aria-label=\"تصغير الخط\"]').click()")),
        ("smaller text", lambda: app.execute("document.querySelector('[aria-label=\"تصغير الخط\"]').click()")),
        ("resize to 460x780", lambda: app.set_window_size(460, 780)),
    ]
    for what, step in steps:
        step()
        harness.wait_for(lambda: abs(ayah_offset(app, 255)) < 2, timeout=30, what=f"2:255 at the top after {what}")
        counter = app.execute("return document.querySelector('.reader-counter').textContent")
        assert counter == "الآية ٢٥٥ من ٢٨٦", f"{what}: {counter}"
    # the reader's own scrolling still moves the position: once 256 is saved, the layout changes
    # before it had long passed the save delay
    scroll_to_top(app, 256)
    harness.wait_for(lambda: (last_read(app) or {}).get("ayah") == 256, timeout=30, what="256 saved")
    positions = app.execute("return window.__positions")
    assert positions[-1] == 256 and all(p == 255 for p in positions[:-1]), positions


# Harakat and the Quranic annotation marks; what is left are the letters.
MARKS = r"[\u0610-\u061A\u064B-\u065F\u0670\u06D6-\u06ED]"


def floating_ink(png: bytes, rect: dict) -> int:
    """How often, column by column, light ink (the text on the dark page) ends above the
    baseline with page below it: the marks and dots that float over the letters. Unlike a count
    of ink it does not depend on how heavy the strokes are drawn. One line of text."""
    w, h = round(rect["width"]), round(rect["height"])
    raw = subprocess.run(["convert", "png:-", "-crop", f"{w}x{h}+{round(rect['x'])}+{round(rect['y'])}", "+repage",
                          "-colorspace", "gray", "-threshold", "50%", "-depth", "8", "gray:-"],
                         input=png, capture_output=True, check=True).stdout
    lit = [[raw[r * w + c] > 127 for c in range(w)] for r in range(h)]
    baseline = max(range(h), key=lambda r: sum(lit[r]))  # the line the Arabic letters join along
    return sum(1 for c in range(w) for r in range(1, baseline - 4)
               if lit[r - 1][c] and not lit[r][c] and not lit[r + 1][c])


def assert_marks_float(app: harness.App, box: str, text: str, what: str):
    """Clones the element `box` right after itself with the marks taken out of its Quran text
    element `text`, and waits until the real text shows clearly more ink floating over its
    letters than the bare copy: marks drawn on the baseline hide in the letters instead."""
    app.execute(f"""
        const real = document.querySelector(arguments[0]);
        const bare = real.cloneNode(true);
        bare.removeAttribute('data-ayah');
        bare.id = 'e2e-bare';
        const t = bare.querySelector(arguments[1]);
        t.className = real.querySelector(arguments[1]).className.replace('glyphs-drawn', '');
        t.textContent = real.querySelector(arguments[1]).textContent.replace(/{MARKS}/gu, '');
        real.after(bare);
    """, box, text)
    rects = "return [arguments[0] + ':not(#e2e-bare) ' + arguments[1], '#e2e-bare ' + arguments[1]]" \
            ".map(s => document.querySelector(s).getBoundingClientRect().toJSON())"

    def counts():
        shot = app.screenshot()
        return [floating_ink(shot, r) for r in app.execute(rects, box, text)]

    try:
        harness.wait_for(lambda: (lambda real, bare: real > bare * 1.6)(*counts()), timeout=30,
                         interval=0.5, what=f"the marks of {what} drawn")
    except TimeoutError:
        raise AssertionError(f"{what} shows no marks over its letters (floating ink with marks, without: {counts()})")


def test_the_harakat_above_the_letters_are_drawn(launch):
    app = launch()
    app.wait_visible()
    open_quran_tab(app)
    open_surah(app, 1, 2)
    # 1:2 carries fourteen marks above its letters.
    assert_marks_float(app, '.ayah[data-ayah="2"]', ".quran-text", "1:2")


def test_the_harakat_of_a_bookmarked_ayah_are_drawn_on_the_home_page(launch):
    app = launch()
    app.wait_visible()
    app.execute(f"""
        const stored = JSON.parse(localStorage.getItem('{QURAN_KEY}') || '{{}}');
        localStorage.setItem('{QURAN_KEY}', JSON.stringify({{...stored, bookmarks: [{{surah: 1, ayah: 2, at: 1}}]}}));
    """)
    app.mark_page()
    app.execute("setTimeout(() => location.reload(), 0)")
    app.wait_page()
    harness.wait_for(lambda: app.execute("return document.querySelectorAll('.tabbar button').length === 3"),
                     timeout=30, what="the tab bar")
    open_quran_tab(app)
    harness.wait_for(lambda: app.execute("return !!document.querySelector('.bookmark-row .bookmark-text')"),
                     timeout=30, what="the bookmark's excerpt")
    assert_marks_float(app, ".bookmark-row", ".bookmark-text", "the bookmarked 1:2")
