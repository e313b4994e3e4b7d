"""Where an idle app's wake-ups and CPU go, thread by thread: the app with a city chosen, shown or
--hidden, in its own D-Bus session and XDG folders on a virtual display (as bench/idle.py sets it
up), its threads read four times a second over the window.

  python3 bench/idle_threads.py [--window SECONDS] [--settle SECONDS] [--hidden] [--binary PATH]

Prints, per thread (process/thread name), voluntary context switches per minute and CPU as a share
of one core, busiest first, then the threads that started inside the window with the second of
the minute they started at: a thread that starts and ends between two reads is not seen, one that
lives a quarter of a second is. This is a diagnostic; the figures to compare are bench/idle.py's.
"""
from __future__ import annotations

import argparse
import os
import shutil
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import idle  # noqa: E402


def threads(root: int) -> dict[tuple[int, int], tuple[str, int, int]]:
    """(pid, tid) → (process/thread name, voluntary switches, run time in ns)."""
    out = {}
    for pid in idle.process_tree(root):
        try:
            comm = Path(f"/proc/{pid}/comm").read_text().strip()
        except OSError:
            continue
        for tid, (ns, switches) in idle.thread_counters(pid).items():
            try:
                name = Path(f"/proc/{pid}/task/{tid}/comm").read_text().strip()
            except OSError:
                continue  # ended after its counters were read
            out[(pid, tid)] = (f"{comm}/{name}", switches, ns)
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--window", type=float, default=120)
    parser.add_argument("--settle", type=float, default=20)
    parser.add_argument("--hidden", action="store_true")
    parser.add_argument("--binary", default=str(idle.ROOT / "build" / "bin" / "noravel"))
    args = parser.parse_args()
    binary = str(Path(args.binary).resolve())
    os.environ["NORAVEL_BINARY"] = binary
    idle.refuse_when_running()
    with idle.virtual_display() as display:
        template = idle.app_template(display)
        command = [binary, "--hidden"] if args.hidden else [binary]
        instance = idle.Instance("app", command, display, template, True, {})
        try:
            instance.wait_ready(idle.Run())
            time.sleep(args.settle)
            root = instance.process.pid
            first = threads(root)
            last = dict(first)
            born: dict[tuple[int, int], float] = {}
            start = time.monotonic()
            while (elapsed := time.monotonic() - start) < args.window:
                time.sleep(0.25)
                for key, value in threads(root).items():
                    if key not in first and key not in born:
                        born[key] = time.time() % 60
                    last[key] = value
            elapsed = time.monotonic() - start
            if instance.process.poll() is not None:
                raise idle.BenchError("the app ended during the window")
        finally:
            instance.stop()
            shutil.rmtree(template, ignore_errors=True)
    rows = []
    for key, (name, switches, ns) in last.items():
        _, switches0, ns0 = first.get(key, (name, 0, 0))
        rows.append(((switches - switches0) * 60 / elapsed, 100 * (ns - ns0) / (elapsed * 1e9), name))
    rows.sort(reverse=True)
    print(f"{'wake-ups/min':>12} {'CPU %':>8}  thread")
    for per_minute, cpu, name in rows:
        if per_minute > 0 or cpu > 0:
            print(f"{per_minute:12.1f} {cpu:8.4f}  {name}")
    print(f"{sum(r[0] for r in rows):12.1f} {sum(r[1] for r in rows):8.4f}  all threads "
          f"({'hidden' if args.hidden else 'shown'}, {elapsed:.0f} s after {args.settle:g} s of settling)")
    for key, second in sorted(born.items(), key=lambda item: item[1]):
        print(f"started in the window at :{second:04.1f} past the minute: {last[key][0]}")


if __name__ == "__main__":
    idle.run_bench(main, "idle threads benchmark")
