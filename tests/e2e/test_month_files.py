"""The month's timetable leaving the app: a year saved through the real save dialog as an
iCalendar file and as CSV, read back by a real iCalendar parser and Python's csv module and
held against the times the month screen shows; and the month printed to a PDF."""
from __future__ import annotations

import csv
import subprocess
import unicodedata
from datetime import datetime, timezone
from pathlib import Path
from zoneinfo import ZoneInfo

import icalendar
import pytest

import harness
from test_services import input_focus

YEAR = 2025
PRAYERS = ["fajr", "sunrise", "dhuhr", "asr", "maghrib", "isha"]
FIVE = ["fajr", "dhuhr", "asr", "maghrib", "isha"]
PLACES = {
    "london": {"cityId": "london", "name": "لندن", "latitude": 51.5074, "longitude": -0.1278, "country": "GB",
               "timeZone": "Europe/London"},
    "cairo": {"cityId": "cairo", "name": "القاهرة", "latitude": 30.0444, "longitude": 31.2357, "country": "EG",
              "timeZone": "Africa/Cairo"},
}
MONTHS = ["يناير", "فبراير", "مارس", "أبريل", "مايو", "يونيو", "يوليو", "أغسطس", "سبتمبر", "أكتوبر", "نوفمبر",
          "ديسمبر"]


def open_month(app: harness.App, place: dict, **settings) -> None:
    """Stores the place (Western digits, 24-hour clock), reloads and opens the month screen."""
    harness.store_settings_and_reload(app, {"location": place, "numerals": "latn", "clock": "24h", **settings})
    app.click("document.querySelector('.main-screen .dates')", what="the dates that open the month")
    harness.wait_for(lambda: app.execute("return !!document.querySelector('.month-table tbody tr')"),
                     timeout=30, what="the month's table")


def title(app: harness.App) -> str:
    return app.execute("return document.querySelector('.month-title').textContent")


def go_to_month(app: harness.App, year: int, month: int) -> None:
    want = f"{MONTHS[month - 1]} {year}"
    while (shown := title(app)) != want:
        y, m = int(shown.split()[-1]), MONTHS.index(shown.split()[0]) + 1
        step = ".month-next" if (y, m) < (year, month) else ".month-prev"
        app.execute(f"document.querySelector('{step}').click()")
        harness.wait_for(lambda: title(app) != shown, timeout=30, what=f"the month after {shown}")


def screen_year(app: harness.App, year: int) -> dict[str, dict[str, str]]:
    """Each day of the year as the month screen shows it: date → prayer → "HH:MM" or "—"."""
    days: dict[str, dict[str, str]] = {}
    for month in range(1, 13):
        go_to_month(app, year, month)
        rows = app.execute("""return [...document.querySelectorAll('tbody tr[data-date]')].map(r =>
            [r.dataset.date, ...[...r.querySelectorAll('td[data-event]')].map(td => td.textContent.trim())])""")
        for date, *times in rows:
            days[date] = dict(zip(PRAYERS, times))
    return days


def export(app: harness.App, range_name: str, fmt: str, *, year: int | None = None, reminder: int = 0) -> None:
    """Opens the export sheet, chooses a range, a format and a reminder, and presses save."""
    app.click("[...document.querySelectorAll('.month-action')].find(b => b.textContent.includes('تصدير'))",
              what="the export button")
    harness.wait_for(lambda: app.execute("return !!document.querySelector('.export-sheet')"), timeout=30,
                     what="the export sheet")
    app.execute("""
        const sheet = document.querySelector('.export-sheet');
        const choose = (select, value) => {
            select.value = String(value);
            select.dispatchEvent(new Event('change', {bubbles: true}));
        };
        sheet.querySelector(`[data-range="${arguments[0]}"] input`).click();
        if (arguments[2] !== null) choose(sheet.querySelector('[data-range="year"] select'), arguments[2]);
        sheet.querySelector(`[data-format="${arguments[1]}"]`).click();
        const reminder = sheet.querySelector('.export-reminder select');
        if (reminder) choose(reminder, arguments[3]);
    """, range_name, fmt, year, reminder)
    app.click("[...document.querySelectorAll('.export-actions .btn')].find(b => b.textContent === 'حفظ…')",
              what="the save button")


def save_as(app: harness.App, main_id: int, path: Path) -> str:
    """Answers the save dialog with `path`, typed as a person would; returns the sheet's message."""
    dialog = harness.wait_for(lambda: next((w for w in app.windows() if w.viewable and w.id != main_id), None),
                              timeout=30, what="the save dialog")
    subprocess.run(["xdotool", "windowactivate", "--sync", str(dialog.id)], check=True)
    harness.wait_for(lambda: input_focus() == dialog.id, timeout=30, what="the keyboard focus in the save dialog")

    def saved():
        message = app.execute("const s = document.querySelector('.export-status.saved, .export-status.error');"
                              "return s ? s.textContent : null")
        shown = harness.window_info(dialog.id)
        if not message and shown and shown.viewable:
            # The name field has the focus: the whole path replaces the suggested name. Typed
            # again for as long as the dialog stays open (the first keys may come too early).
            subprocess.run(["xdotool", "key", "ctrl+a", "type", "--delay", "20", str(path)], check=True)
            subprocess.run(["xdotool", "key", "Return"], check=True)
        return message
    return harness.wait_for(saved, timeout=60, interval=3.0, what=f"{path.name} saved")


@pytest.mark.parametrize("city", ["london", "cairo"])
def test_a_years_calendar_and_spreadsheet_hold_the_screens_times(launch, tmp_path, city):
    place = PLACES[city]
    zone = ZoneInfo(place["timeZone"])
    app = launch()
    main = app.wait_visible()
    open_month(app, place)

    export(app, "year", "ics", year=YEAR, reminder=10)
    ics_path = tmp_path / f"{city}.ics"
    assert save_as(app, main.id, ics_path) == f"حُفظ الملف «{ics_path.name}»."
    export(app, "year", "csv", year=YEAR)
    csv_path = tmp_path / f"{city}.csv"
    assert save_as(app, main.id, csv_path) == f"حُفظ الملف «{csv_path.name}»."
    app.execute("document.querySelector('.export-actions .btn.secondary').click()")

    screen = screen_year(app, YEAR)
    assert len(screen) == 365

    # The calendar: one event per prayer shown, at the instant shown, each UID once.
    calendar = icalendar.Calendar.from_ical(ics_path.read_bytes())
    events = list(calendar.walk("VEVENT"))
    uids = [str(e["UID"]) for e in events]
    assert len(uids) == len(set(uids))
    in_file: dict[tuple[str, str], str] = {}
    for event in events:
        start = event.decoded("DTSTART")
        assert start.tzinfo is not None and start.utcoffset().total_seconds() == 0, "times are in UTC"
        day, prayer = str(event["UID"]).split("-")[:2]
        date = f"{day[:4]}-{day[4:6]}-{day[6:]}"
        local = start.astimezone(zone)
        assert local.strftime("%Y-%m-%d") == date, f"{event['UID']} starts on another day"
        in_file[(date, prayer)] = local.strftime("%H:%M")
        alarms = list(event.walk("VALARM"))
        assert len(alarms) == 1 and alarms[0].decoded("TRIGGER").total_seconds() == -600
    shown = {(date, p): times[p] for date, times in screen.items() for p in FIVE if times[p] != "—"}
    assert in_file == shown

    # The spreadsheet: a header, then one row per day with the six times as shown.
    with csv_path.open(encoding="utf-8-sig", newline="") as f:
        rows = list(csv.reader(f))
    assert csv_path.read_bytes().startswith(b"\xef\xbb\xbf")
    assert rows[0] == ["التاريخ", "اليوم", "التاريخ الهجري", "الفجر", "الشروق", "الظهر", "العصر", "المغرب", "العشاء"]
    assert len(rows) == 1 + 365
    for date, _weekday, _hijri, *times in rows[1:]:
        assert [t or "—" for t in times] == [screen[date][p] for p in PRAYERS], date


def test_a_cancelled_save_dialog_is_no_error_and_leaves_the_sheet_ready(launch):
    app = launch()
    main = app.wait_visible()
    open_month(app, PLACES["cairo"])
    export(app, "month", "csv")
    dialog = harness.wait_for(lambda: next((w for w in app.windows() if w.viewable and w.id != main.id), None),
                              timeout=30, what="the save dialog")
    subprocess.run(["wmctrl", "-i", "-c", hex(dialog.id)], check=True)
    harness.wait_for(lambda: not (harness.window_info(dialog.id) or harness.Window(0, 0, 0, 0, 0, False)).viewable,
                     timeout=30, what="the dialog closed")
    # The sheet stays open and quiet; the save button works again.
    harness.wait_for(lambda: app.execute(
        "const b = [...document.querySelectorAll('.export-actions .btn')].find(b => b.textContent === 'حفظ…');"
        "return b && !b.disabled"), timeout=30, what="the save button ready again")
    assert app.execute("return document.querySelector('.export-status').textContent") == ""


# pdftotext reads Arabic back through the font's glyphs, which lose their dots (ض comes out as
# ص, ن as ں): words are compared by their letters' undotted shapes.
UNDOTTED = str.maketrans({**dict.fromkeys("بتثنيىیںٮ", "ٮ"), **dict.fromkeys("جحخ", "ح"), "ذ": "د", "ز": "ر",
                          "ش": "س", "ض": "ص", "ظ": "ط", "غ": "ع", **dict.fromkeys("فقڡٯ", "ڡ"),
                          **dict.fromkeys("ةهە", "ه"), **dict.fromkeys("أإآٱ", "ا")})


def skeleton(text: str) -> str:
    letters = unicodedata.normalize("NFKC", text).translate(UNDOTTED)
    return "".join(c for c in letters if "\u0620" <= c <= "\u06ff")


def pdf_complete(path: Path) -> bool:
    return path.exists() and path.stat().st_size > 0 and path.read_bytes().rstrip().endswith(b"%%EOF")


@pytest.mark.parametrize("width,height", [(460, 780), (380, 600)])
def test_the_month_prints_on_one_a4_page(launch, app_env, tmp_path, width, height):
    pdf = tmp_path / "month.pdf"
    # Read only with --automation: window.print() then writes this file instead of asking.
    app_env["NORAVEL_PRINT_TO_FILE"] = str(pdf)
    app = launch()
    app.wait_visible()
    app.set_window_size(width, height)
    open_month(app, PLACES["cairo"], night={"show": True, "duhaMinutes": 15})
    go_to_month(app, YEAR, 3)
    rows = app.execute("""return [...document.querySelectorAll('tbody tr[data-date]')].map(r =>
        [r.dataset.date, ...[...r.querySelectorAll('td[data-event]')].map(td => td.textContent.trim())])""")
    assert len(rows) == 31

    app.click("[...document.querySelectorAll('.month-action')].find(b => b.textContent.includes('طباعة'))",
              what="the print button")
    harness.wait_for(lambda: pdf_complete(pdf), timeout=60, what="the printed PDF")

    info = subprocess.run(["pdfinfo", str(pdf)], capture_output=True, text=True, check=True).stdout
    fields = dict(line.split(":", 1) for line in info.splitlines() if ":" in line)
    assert fields["Pages"].strip() == "1", "one month, one page"
    w, h = (float(v) for v in fields["Page size"].split("pts")[0].split("x"))
    assert (round(w), round(h)) == (595, 842), "A4 portrait"

    text = subprocess.run(["pdftotext", "-layout", str(pdf), "-"], capture_output=True, text=True,
                          check=True).stdout
    lines = text.splitlines()
    # Every day of March on a line of its own, each with its six times as the screen shows them.
    for date, *times in rows:
        day = int(date[-2:])
        holding = [l for l in lines if all(t in l for t in times)]
        assert holding, f"{date}: {times} not on one line of the printout"
        assert any(str(day) in l.split() or f"{day}" in l for l in holding), date
    # The head names the month and the Hijri months it spans (Ramadan and Shawwal 1446).
    assert "2025" in text and "1446" in text
    assert skeleton("رمضان") in skeleton(text) and skeleton("شوال") in skeleton(text)

    if shots := app_env.get("NORAVEL_SCREENSHOT_DIR"):
        suffix = "" if width == 460 else "-small"
        subprocess.run(["pdftoppm", "-png", "-r", "60", "-singlefile", str(pdf),
                        str(Path(shots) / f"month-print{suffix}")], check=True)
