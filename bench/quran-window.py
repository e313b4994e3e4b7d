"""The Quran reader in the real window (WebKitGTK under Xvfb, driven by WebKitWebDriver).

open:   click on Al-Baqarah's row → all 286 ayahs in the document and two animation frames
        painted, median of 5 openings, each from the home page; the text, index and font are
        loaded before the first one.
scroll: the reader scrolled from the first ayah to the last by a fixed step every animation
        frame; frames per second over the whole way, and the longest gap between two frames.
memory: PSS and USS of the web process (/proc/<pid>/smaps_rollup) before the Quran tab is
        first opened, after Al-Baqarah has been opened and scrolled through, and 60 s after
        leaving the Quran tab (the reader still open in it) for the prayer times.
search: (--search, measures only this) the queries of bench/quran-search-queries.json typed
        into the search box key by key through the driver at a quick typist's pace, and one
        pasted, while the heartbeat of bench/page-heartbeat.js keeps the longest stretch in
        which the page could not answer: the worst keystroke, search and drawing of results
        together. The same heartbeat over 3 s of the idle page gives the machine's own floor.

    dbus-run-session -- /usr/bin/python3 bench/quran-window.py
    dbus-run-session -- /usr/bin/python3 bench/quran-window.py --search
    dbus-run-session -- /usr/bin/python3 bench/quran-window.py --shots docs/screenshots

With --shots it measures nothing and saves, as the window shows them at 460 × 780 and
380 × 600 (window-quran-*.png): the reader on Al-Fatiha, on the start of Al-Baqarah and on
2:255 (its head with the juz, quarter and page), the jump sheet, and the home page's khatmah
card with a plan started.
"""
import json
import statistics
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
import harness  # noqa: E402
from bench_display import app_session  # noqa: E402

BENCH = Path(__file__).resolve().parent
OPENINGS = 5
SCROLL_STEP_PX = 100
AFTER_LEAVING_S = 60
ELEMENT = "element-6066-11e4-a52e-4f735466cecf"


def memory_mb(pids) -> tuple[float, float]:
    pss = uss = 0
    for pid in pids:
        for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            key, _, value = line.partition(":")
            if key == "Pss":
                pss += int(value.split()[0])
            elif key in ("Private_Clean", "Private_Dirty"):
                uss += int(value.split()[0])
    return pss / 1024, uss / 1024


OPEN = """
const done = arguments[0];
const start = performance.now();
document.querySelector('.quran-row[data-surah="2"]').click();
const check = () => document.querySelector('.ayah[data-ayah="286"]')
    ? requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - start)))
    : requestAnimationFrame(check);
check();
"""

SCROLL = """
const [step, done] = arguments;
const body = document.querySelector('.reader-body');
body.scrollTop = 0;
const gaps = [];
let last = performance.now();
const start = last;
const frame = (now) => {
  gaps.push(now - last);
  last = now;
  if (body.scrollTop + body.clientHeight >= body.scrollHeight - 1)
    return done({frames: gaps.length, ms: now - start, worst: Math.max(...gaps.slice(1)), px: body.scrollHeight});
  body.scrollTop += step;
  requestAnimationFrame(frame);
};
requestAnimationFrame(frame);
"""


def open_quran_tab(app):
    app.execute("[...document.querySelectorAll('.tabbar button')].find(b => b.textContent.includes('المصحف')).click()")
    harness.wait_for(lambda: app.execute("return !!document.querySelector('.quran-row[data-surah=\"2\"]')"),
                     timeout=60, what="the surah list")


def search(app):
    """Types and pastes the benchmark's queries; prints the longest block of each and the floor."""
    queries = json.loads((BENCH / "quran-search-queries.json").read_text())
    open_quran_tab(app)
    field_css = f"input[placeholder='{queries['placeholder']}']"
    field = app.driver.request("POST", f"/session/{app.session}/element",
                               {"using": "css selector", "value": field_css})[ELEMENT]

    def clear():
        app.execute("document.querySelector('.quran-search .icon-btn')?.click()")
        harness.wait_for(lambda: app.execute("return !!document.querySelector('.quran-row')"), what="the emptied search")

    # the data is there once a reference answers
    app.driver.request("POST", f"/session/{app.session}/element/{field}/value", {"text": "2:255"})
    harness.wait_for(lambda: app.execute("return !!document.querySelector('.reference-card')"),
                     timeout=60, what="the reference's answer")
    clear()
    app.execute((BENCH / "page-heartbeat.js").read_text())
    app.execute("window.__heartbeat.take()")
    time.sleep(3)
    idle = app.execute("return window.__heartbeat.take()")
    results = []
    delay = queries["keyDelayMs"] / 1000
    for label, query in [("typed", q) for q in queries["typed"]] + [("pasted", q) for q in queries["pasted"]]:
        app.execute("document.querySelector(arguments[0]).focus(); window.__heartbeat.take()", field_css)
        if label == "typed":
            next_key = time.monotonic()
            for key in query:
                time.sleep(max(0.0, next_key - time.monotonic()))
                next_key += delay
                app.driver.request("POST", f"/session/{app.session}/element/{field}/value", {"text": key})
        else:
            # one input event with the whole text, as a paste gives
            app.execute("document.execCommand('insertText', false, arguments[0])", query)
        # the last key's results are drawn once the heartbeat has run a while after it
        time.sleep(0.6)
        worst = app.execute("return window.__heartbeat.take()")
        shown = app.execute("return document.querySelector('.quran-search input').value")
        assert shown == query, f"the field holds {shown!r}, not {query!r}"
        results.append((f'{label} "{query}"', worst))
        clear()
        time.sleep(0.2)
    app.execute("window.__heartbeat.stop()")
    for label, worst in results:
        print(f"{label}: longest main-thread block {worst:.1f} ms")
    print(f"worst keystroke (longest block while typing): {max(w for _, w in results):.1f} ms; target ≤ 16 ms")
    print(f"longest gap of the idle page over 3 s (the machine's own floor): {idle:.1f} ms")


def settled_shot(app, folder: Path, name: str, quran_text: bool = True):
    """Saves the window once the Quran font is in and, where Quran text shows, the page's shaper
    has drawn it."""
    drawn = " && !!document.querySelector('.glyphs-drawn')" if quran_text else ""
    harness.wait_for(lambda: app.execute(
        "return [...document.fonts].some(f => f.family === 'KFGQPCHafs' && f.status === 'loaded')" + drawn),
        timeout=60, what="the Quran font in and its text drawn")
    time.sleep(2)  # the flash of an opened ayah and the sheets' entrance settle
    (folder / f"{name}.png").write_bytes(app.screenshot())


def click_text(app, selector: str, text: str, what: str):
    app.click(f"[...document.querySelectorAll({json.dumps(selector)})]"
              f".find(e => e.textContent.trim() === {json.dumps(text)})", what)


def screenshots(folder: Path):
    with app_session([]) as app:
        open_quran_tab(app)
        for (width, height), suffix in (((460, 780), ""), ((380, 600), "-small")):
            app.set_window_size(width, height)
            for surah, name in ((1, "fatiha"), (2, "baqarah")):
                app.execute(f"document.querySelector('.quran-row[data-surah=\"{surah}\"]').click()")
                harness.wait_for(lambda: app.execute("return !!document.querySelector('.ayah')"), what="the reader")
                settled_shot(app, folder, f"window-quran-{name}{suffix}")
                app.execute("document.querySelector('.reader .back-btn').click()")
                harness.wait_for(lambda: app.execute("return !!document.querySelector('.quran-row')"), what="home")
            # the reader's head with the juz, the quarter and the page of Ayat al-Kursi
            field = app.driver.request("POST", f"/session/{app.session}/element",
                                       {"using": "css selector", "value": ".quran-search input"})[ELEMENT]
            app.driver.request("POST", f"/session/{app.session}/element/{field}/value", {"text": "2:255"})
            # the card answers each prefix: wait for the whole reference's
            app.click("[...document.querySelectorAll('.reference-card')].find(c => c.textContent.includes('٢٥٥'))",
                      "the reference's answer")
            harness.wait_for(lambda: app.execute("return !!document.querySelector('.ayah[data-ayah=\"255\"]')"),
                             what="2:255 in the reader")
            settled_shot(app, folder, f"window-quran-2-255{suffix}")
            click_text(app, ".reader-place button", "انتقال", "the jump button")
            harness.wait_for(lambda: app.execute("return !!document.querySelector('.jump-sheet')"), what="the jump sheet")
            settled_shot(app, folder, f"window-quran-jump{suffix}")
            active = app.driver.request("GET", f"/session/{app.session}/element/active")[ELEMENT]
            app.driver.request("POST", f"/session/{app.session}/element/{active}/value", {"text": "\ue00c"})
            harness.wait_for(lambda: app.execute("return !document.querySelector('.jump-sheet')"), what="the sheet closed")
            app.execute("document.querySelector('.reader .back-btn').click()")
            app.click("document.querySelector('.quran-search .icon-btn')", "the clear button")
            if not app.execute("return !!document.querySelector('.khatmah-portion')"):
                app.click("document.querySelector('.khatmah-new')", "the new khatmah card")
                click_text(app, ".khatmah-sheet button", "ابدأ الختمة", "the start button")
            harness.wait_for(lambda: app.execute("return !!document.querySelector('.khatmah-portion')"),
                             what="today's portion")
            app.execute("document.querySelector('.quran-home .page-body').scrollTop = 0")
            settled_shot(app, folder, f"window-quran-khatmah{suffix}", quran_text=False)


def main():
    with app_session([]) as app:
        time.sleep(5)
        before = memory_mb(app.web_processes())
        # Scrolling through 286 ayahs takes longer than the driver's default 30 s for a script.
        app.driver.request("POST", f"/session/{app.session}/timeouts", {"script": 600_000})
        open_quran_tab(app)
        harness.wait_for(lambda: app.execute(
            "return [...document.fonts].some(f => f.family === 'KFGQPCHafs' && f.status === 'loaded')"),
            timeout=60, what="the Quran font")
        times = []
        for _ in range(OPENINGS):
            times.append(app.execute_async(OPEN))
            time.sleep(1)
            app.execute("document.querySelector('.reader .back-btn').click()")
            harness.wait_for(lambda: app.execute("return !!document.querySelector('.quran-row[data-surah=\"2\"]')"),
                             what="the home page")
        times.sort()
        print(f"open Al-Baqarah to all ayahs drawn: median {statistics.median(times):.0f} ms, "
              f"min {times[0]:.0f}, max {times[-1]:.0f} ({OPENINGS} openings)", flush=True)
        app.execute_async(OPEN)
        time.sleep(2)
        scroll = app.driver.request("POST", f"/session/{app.session}/execute/async",
                                    {"script": SCROLL, "args": [SCROLL_STEP_PX]}, timeout=600)
        time.sleep(3)
        after = memory_mb(app.web_processes())
        drawn = app.execute("return document.querySelectorAll('.glyphs-drawn').length")
        app.execute("[...document.querySelectorAll('.tabbar button')].find(b => b.textContent.includes('المواقيت')).click()")
        harness.wait_for(lambda: app.execute("return !!document.querySelector('.tab-content[data-tab=\"quran\"][hidden]')"),
                         what="the Quran tab hidden")
        time.sleep(AFTER_LEAVING_S)
        left = memory_mb(app.web_processes())
        kept = app.execute("return document.querySelectorAll('.ayah').length")
    print(f"scroll {scroll['px']} px by {SCROLL_STEP_PX} px a frame: {scroll['frames']} frames in "
          f"{scroll['ms']:.0f} ms = {scroll['frames'] * 1000 / scroll['ms']:.1f} fps, longest frame {scroll['worst']:.0f} ms")
    print(f"web process before the Quran tab: PSS {before[0]:.0f} MB, USS {before[1]:.0f} MB")
    print(f"web process after reading Al-Baqarah: PSS {after[0]:.0f} MB, USS {after[1]:.0f} MB "
          f"({drawn} text blocks drawn by the page's shaper at the end)")
    print(f"web process {AFTER_LEAVING_S} s after leaving the Quran tab for the prayer times: PSS {left[0]:.0f} MB, "
          f"USS {left[1]:.0f} MB ({kept} ayahs still in the document)")


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--shots":
        screenshots(Path(sys.argv[2]))
    elif sys.argv[1:] == ["--search"]:
        with app_session([]) as session:
            search(session)
    else:
        main()
