"""What WebKit's memory-pressure monitor gives back: the app runs hidden inside a memory cgroup of
its own while a second process fills that cgroup, with the monitor on and off
(WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR=1), in alternating order; and, as the control, with the
monitor on and no filler (what the app gives back on its own in the same time).

  python3 bench/memory_pressure.py [--rounds N] [--limit-mb MB] [--fill SHARE] [--hold SECONDS]
                                   [--settle SECONDS] [--binary PATH]

Each round starts the app (--hidden, a city chosen) in a new child cgroup of the caller's memory
cgroup with a limit of --limit-mb, lets it settle, then starts a filler in the same cgroup that
touches memory until the cgroup's usage is --fill of the limit and holds it for --hold seconds.
The monitor (in the host process) polls /proc/meminfo and cgroup memory files and tells the
web processes to release memory when the share in use is high; this shows whether a limit on
the app's own cgroup (a container, a systemd slice) reaches it and what comes back. Printed per mode: the web process's and the whole tree's Private_Dirty memory before
the fill, the lowest while it is held, and 10 s after the filler ended; and whether the app
survived. Needs root (cgroups, like bench/idle.py's footprint).
"""
from __future__ import annotations

import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "bench"))
import idle  # noqa: E402
from bench_display import virtual_display  # noqa: E402

# The app switches the monitor off unless told to keep it; older builds need WebKit's own switch.
ON = {"NORAVEL_WEBKIT_MEMORY_MONITOR": "1"}
OFF = {"WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR": "1"}
CONTROL = "monitor on, no filler"

# Touches memory in 8 MB steps until the cgroup's usage reaches the target share of its
# limit, then holds it until killed.
FILLER = r"""
import sys, time
usage_file, limit, share = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
held = []
while int(open(usage_file).read()) < share * limit:
    held.append(bytearray(b"\x01") * (8 << 20))
print("filled", len(held) * 8, "MB", flush=True)
while True:
    time.sleep(1)
"""


class Cgroup:
    """A child of the caller's memory cgroup (v1 or v2), removed again by close()."""

    def __init__(self, name: str, limit: int):
        v1 = v2 = None
        for line in Path("/proc/self/cgroup").read_text().splitlines():
            _, controllers, path = line.split(":", 2)
            if "memory" in controllers.split(","):
                v1 = Path("/sys/fs/cgroup/memory") / path.lstrip("/")
            elif controllers == "":
                v2 = Path("/sys/fs/cgroup") / path.lstrip("/")
        if v1 and v1.is_dir():
            self.path, self.limit_file, self.usage_file = v1 / name, "memory.limit_in_bytes", "memory.usage_in_bytes"
        elif v2 and (v2 / "memory.max").exists():
            self.path, self.limit_file, self.usage_file = v2 / name, "memory.max", "memory.current"
        else:
            raise idle.BenchError("no memory cgroup of this process to make a child in")
        self.path.mkdir()
        (self.path / self.limit_file).write_text(str(limit))
        self.limit = limit

    def usage(self) -> int:
        return int((self.path / self.usage_file).read_text())

    def wrap(self, command: list[str]) -> list[str]:
        """The command, started inside the cgroup (its children stay in it)."""
        return ["sh", "-c", f'echo $$ > {self.path / "cgroup.procs"} && exec "$0" "$@"', *command]

    def close(self):
        for _ in range(50):
            try:
                self.path.rmdir()
                return
            except OSError:
                time.sleep(0.1)
        print(f"warning: {self.path} could not be removed", file=sys.stderr)


def web_pid(root: int) -> int | None:
    return next((p for p in idle.process_tree(root) if idle.role(p, root) == "web"), None)


def dirty_mb(pids) -> float:
    """Private_Dirty: what only the process itself can give back (the kernel reclaims the clean
    pages of mapped files under pressure on its own, monitor or not)."""
    total = 0
    for pid in pids:
        try:
            for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
                if line.startswith("Private_Dirty:"):
                    total += int(line.split()[1]) << 10
        except OSError:
            pass
    return total / 2**20


def one_round(mode: str, args, display: str, app: Path, template: Path, index: int) -> dict:
    cgroup = Cgroup(f"noravel-pressure-{os.getpid()}-{index}", args.limit_mb << 20)
    instance = filler = None
    try:
        instance = idle.Instance(mode, cgroup.wrap([str(app), "--hidden"]), display, template, True,
                                 OFF if mode == "monitor off" else ON)
        instance.wait_ready(idle.Run())
        time.sleep(args.settle)
        root = instance.process.pid
        web = web_pid(root)
        if web is None:
            raise idle.BenchError("no web process in the app's tree")
        before = (dirty_mb([web]), dirty_mb(idle.process_tree(root)))
        filler = None if mode == CONTROL else subprocess.Popen(cgroup.wrap([sys.executable, "-c", FILLER, str(cgroup.path / cgroup.usage_file),
                                               str(cgroup.limit), str(args.fill)]),
                                  stdout=subprocess.PIPE, text=True)
        filled = filler.stdout.readline().strip() if filler else "no filler"
        lowest = before
        end = time.monotonic() + args.hold
        while time.monotonic() < end:
            time.sleep(1)
            if instance.process.poll() is not None or not idle.process_tree(root):
                break
            now = (dirty_mb([web]), dirty_mb(idle.process_tree(root)))
            lowest = (min(lowest[0], now[0]), min(lowest[1], now[1]))
        if filler:
            filler.kill()
            filler.wait()
            filler = None
        time.sleep(10)
        alive = instance.process.poll() is None and web in idle.process_tree(root)
        after = (dirty_mb([web]), dirty_mb(idle.process_tree(root))) if alive else (float("nan"),) * 2
        print(f"{mode}: web {before[0]:.1f} → lowest {lowest[0]:.1f} → after {after[0]:.1f} MB; "
              f"tree {before[1]:.1f} → {lowest[1]:.1f} → {after[1]:.1f} MB; {filled}; "
              f"{'survived' if alive else 'DIED'}", file=sys.stderr, flush=True)
        return {"before": before, "lowest": lowest, "after": after, "alive": alive}
    finally:
        if filler:
            filler.kill()
            filler.wait()
        if instance:
            instance.stop()
        cgroup.close()


def main():
    # a stopped run still removes its cgroup, app and filler
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--limit-mb", type=int, default=600)
    parser.add_argument("--fill", type=float, default=0.97, help="share of the limit the filler reaches")
    parser.add_argument("--hold", type=float, default=20)
    parser.add_argument("--settle", type=float, default=15)
    parser.add_argument("--binary", default=str(ROOT / "build" / "bin" / "noravel"))
    args = parser.parse_args()
    if os.geteuid() != 0:
        raise idle.BenchError("cgroups need root")
    app = Path(args.binary).resolve()
    os.environ["NORAVEL_BINARY"] = str(app)
    idle.refuse_when_running()
    results: dict[str, list[dict]] = {"monitor on": [], "monitor off": [], CONTROL: []}
    with virtual_display() as display:
        template = idle.app_template(display)
        try:
            for index in range(args.rounds):
                modes = list(results) if index % 2 == 0 else list(reversed(results))
                for mode in modes:
                    results[mode].append(one_round(mode, args, display, app, template, index))
        finally:
            shutil.rmtree(template, ignore_errors=True)
    print("| | web process, private dirty before (MB) | lowest under pressure | 10 s after | whole app before | "
          "lowest under pressure | survived |")
    print("|---|---|---|---|---|---|---|")
    for mode, runs in results.items():
        def med(key, i):
            return statistics.median(r[key][i] for r in runs)
        print(f"| {mode} | {med('before', 0):.1f} | {med('lowest', 0):.1f} | {med('after', 0):.1f} | "
              f"{med('before', 1):.1f} | {med('lowest', 1):.1f} | {sum(r['alive'] for r in runs)}/{len(runs)} |")
    print(f"\nMedian of {args.rounds} rounds; limit {args.limit_mb} MB filled to {args.fill:g} for {args.hold:g} s.\n"
          f"Command: python3 bench/memory_pressure.py --rounds {args.rounds} --limit-mb {args.limit_mb} "
          f"--fill {args.fill:g} --hold {args.hold:g} --settle {args.settle:g}")


if __name__ == "__main__":
    idle.run_bench(main, "memory-pressure benchmark")
