"""How late the adhan starts after its time, and how often the idle scheduler wakes.

Starts the real executable on a private virtual display (under the end-to-end harness's
WebKitWebDriver control). Each run hands the host one adhan alarm a few seconds ahead and
measures, in the page, the time from the alarm's triggerAt to the `adhan-state` true event;
then it stops the sound. Afterwards it counts the context switches of the "adhan-scheduler"
thread over a minute with nothing due (its wake-ups). Run inside dbus-run-session:
    dbus-run-session -- /usr/bin/python3 bench/adhan_delay.py [runs] [path/to/noravel]
"""
import os
import statistics
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import harness  # noqa: E402
from bench_display import app_session  # noqa: E402


def now_ms() -> int:
    return time.time_ns() // 1_000_000


def thread_switches(pid: int, name: str) -> int:
    for task in Path(f"/proc/{pid}/task").iterdir():
        if (task / "comm").read_text().strip() == name:
            fields = dict(line.split(":", 1) for line in (task / "status").read_text().splitlines() if ":" in line)
            return int(fields["voluntary_ctxt_switches"]) + int(fields["nonvoluntary_ctxt_switches"])
    raise RuntimeError(f"no thread {name}")


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 10
    if len(sys.argv) > 2:
        os.environ["NORAVEL_BINARY"] = str(Path(sys.argv[2]).resolve())
    with app_session(["--hidden"]) as app:
        time.sleep(10)  # let the page finish starting (it may send its own schedule)
        app.execute("""
            window.__starts = [];
            window.__NORAVEL__.listen('adhan-state', on => { if (on) window.__starts.push(Date.now()); });
            window.__NORAVEL__.ready();
        """)
        delays = []
        for run in range(runs):
            # A trigger time that is not a multiple of the old 5-second poll.
            trigger_at = now_ms() + 3000 + 317 * run % 1000
            alarm = {"id": 9_900_000 + run, "triggerAt": trigger_at, "kind": "adhan", "event": "fajr",
                     "title": "t", "body": "b", "sound": "bundled:nabawi-short", "url": None}
            assert app.invoke("set_schedule", {"alarms": [alarm]}) == ("ok", 1)
            started = harness.wait_for(lambda: app.execute("return window.__starts")[run:], timeout=20,
                                       what="adhan-state true")[0]
            delays.append((started - trigger_at) / 1000)
            app.invoke("stop_adhan")
            harness.wait_for(lambda: app.invoke("is_adhan_playing") == ("ok", False), what="stopped")
        print(f"adhan start delay after triggerAt over {runs} runs: median {statistics.median(delays):.3f} s, "
              f"worst {max(delays):.3f} s  (each: {', '.join(f'{d:.3f}' for d in delays)})")

        assert app.invoke("set_schedule", {"alarms": []}) == ("ok", 0)
        time.sleep(1)
        before = thread_switches(app.pid, "adhan-scheduler")
        time.sleep(60)
        after = thread_switches(app.pid, "adhan-scheduler")
        print(f"adhan-scheduler context switches over 60 s idle: {after - before}")


if __name__ == "__main__":
    main()
