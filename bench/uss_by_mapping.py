"""Where the app's private memory goes above the floor's: one app (window shown, a city chosen) and
one floor instance (bench/floor.cpp), each in its own D-Bus session and XDG folders on a virtual
display as bench/idle.py runs them, read SETTLE seconds after ready.

  python3 bench/uss_by_mapping.py [--settle SECONDS] [--rows N] [--binary PATH]

Prints per process (host, web, network) the private memory (Private_Clean + Private_Dirty from
/proc/<pid>/smaps) of app and floor, then the mappings that differ most: a file by its path,
anonymous memory grouped by size (under 1 MB: the allocators' and JavaScriptCore's small regions;
1–64 MB: thread arenas and large heaps), [heap] for the main malloc heap. One instance each: read
differences under a megabyte as noise.
"""
from __future__ import annotations

import argparse
import collections
import os
import re
import shutil
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import idle  # noqa: E402

MAPPING = re.compile(r"^([0-9a-f]+)-([0-9a-f]+) \S+ \S+ \S+ \S+\s*(.*)$")


def private_kb_by_mapping(pid: int) -> collections.Counter:
    out: collections.Counter = collections.Counter()
    name = None
    for line in Path(f"/proc/{pid}/smaps").read_text().splitlines():
        if match := MAPPING.match(line):
            size = int(match.group(2), 16) - int(match.group(1), 16)
            name = match.group(3) or ("[anon < 1 MB]" if size < 2**20 else
                                      "[anon 1-64 MB]" if size <= 64 * 2**20 else "[anon > 64 MB]")
        elif line.startswith(("Private_Clean:", "Private_Dirty:")):
            out[name] += int(line.split()[1])
    return out


def measure(label: str, command: list[str], display: str, template: Path | None, is_app: bool,
            settle: float) -> dict[str, collections.Counter]:
    instance = idle.Instance(label, command, display, template, is_app, {})
    try:
        instance.wait_ready(idle.Run())
        time.sleep(settle)
        root = instance.process.pid
        return {idle.role(pid, root): private_kb_by_mapping(pid) for pid in idle.process_tree(root)}
    finally:
        instance.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--settle", type=float, default=20)
    parser.add_argument("--rows", type=int, default=12)
    parser.add_argument("--binary", default=str(idle.ROOT / "build" / "bin" / "noravel"))
    args = parser.parse_args()
    binary = str(Path(args.binary).resolve())
    os.environ["NORAVEL_BINARY"] = binary
    idle.refuse_when_running()
    floor = idle.build_floor()
    with idle.virtual_display() as display:
        template = idle.app_template(display)
        try:
            app = measure("app", [binary], display, template, True, args.settle)
            base = measure("floor", [str(floor)], display, None, False, args.settle)
        finally:
            shutil.rmtree(template, ignore_errors=True)
    for role in ("host", "web", "network"):
        a, f = app.get(role, collections.Counter()), base.get(role, collections.Counter())
        if not a or not f:
            raise idle.BenchError(f"no {role} process in {'the app' if not a else 'the floor'}")
        print(f"{role}: app {sum(a.values()) / 1024:.1f} MB, floor {sum(f.values()) / 1024:.1f} MB, "
              f"{(sum(a.values()) - sum(f.values())) / 1024:+.1f} MB")
        for key in sorted(set(a) | set(f), key=lambda k: f.get(k, 0) - a.get(k, 0))[:args.rows]:
            print(f"  {(a.get(key, 0) - f.get(key, 0)) / 1024:+6.1f}  (app {a.get(key, 0) / 1024:5.1f}, "
                  f"floor {f.get(key, 0) / 1024:5.1f})  {key}")


if __name__ == "__main__":
    idle.run_bench(main, "memory by mapping")
