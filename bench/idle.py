"""Idle cost of the app as a ratio to the floor: a bare GTK + WebKitGTK window with the app's own web
settings (bench/floor.cpp), measured interleaved with the app in one run.

  python3 bench/idle.py [--pairs N] [--window SECONDS] [--settle SECONDS] [--binary PATH]
                        [--env NAME=VALUE ...]

Each pair runs, in alternating order, the floor (static page; 1 s ticker page; hidden) and the app
(window shown; --hidden), every instance with its own D-Bus daemon and XDG folders, on one virtual
display. The processes of an instance are its process tree (the program and every descendant).

start → ready   from just before the program is spawned to the page's ready message (the app's
                bridge "ready", the floor's load event); the page's own share is the page's clock
                at that moment (performance.now(), i.e. from navigation start).
USS             Private_Clean + Private_Dirty, summed over the tree (smaps_rollup).
footprint       the set of physical pages (PFNs from /proc/<pid>/pagemap, needs root) mapped by any
                process of the tree, each counted once.
CPU             sum of every thread's run time in nanoseconds (/proc/<pid>/task/*/schedstat) over
                the window, as a share of one core (threads read once a second, see measure()).
wake-ups        voluntary context switches of every thread (each one a sleep that a later wake-up
                ends), per minute, per process. Involuntary switches are left out: they are
                preemptions of a thread already running, and count the machine's load, not the app.
Figures are medians over the pairs with the range (min–max); a figure that comes out zero or
negative stops the run (a single helper process may not wake at all in a window; the
instance as a whole must).
"""
from __future__ import annotations

import argparse
import array
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from dataclasses import dataclass, field
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
sys.path.insert(0, str(ROOT / "bench"))
import harness  # noqa: E402
from bench_display import virtual_display  # noqa: E402

APP_ID = harness.APP_ID
PAGE = os.sysconf("SC_PAGE_SIZE")
PFN_MASK = (1 << 55) - 1
PRESENT = 1 << 63
READY_TIMEOUT = 60


class BenchError(RuntimeError):
    pass


def positive(value: float, what: str) -> float:
    if not value > 0:
        raise BenchError(f"{what} came out as {value}: the measurement failed")
    return value


# --- the floor program ---

def build_floor() -> Path:
    subprocess.run(["cmake", "--build", str(ROOT / "build"), "-j2", "--target", "bench_floor"],
                   check=True, stdout=subprocess.DEVNULL)
    return ROOT / "build" / "bench" / "floor"


# --- D-Bus ---

def name_owned(address: str) -> bool:
    out = subprocess.run(["gdbus", "call", "--address", address, "--dest", "org.freedesktop.DBus",
                          "--object-path", "/org/freedesktop/DBus", "--method",
                          "org.freedesktop.DBus.NameHasOwner", APP_ID],
                         capture_output=True, text=True, timeout=10)
    if out.returncode != 0:
        raise BenchError(f"asking the bus at {address} for {APP_ID}: {out.stderr.strip()}")
    return "true" in out.stdout


def refuse_when_running() -> None:
    """A running instance on the caller's bus would take the launches of anyone sharing that bus,
    and its load would skew the figures: stop here."""
    address = os.environ.get("DBUS_SESSION_BUS_ADDRESS")
    if address and name_owned(address):
        raise BenchError(f"another instance owns {APP_ID} on the session bus; quit it first")


class PrivateBus:
    def __init__(self):
        self.process = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.process.stdout.readline().strip()
        if not self.address:
            raise BenchError("dbus-daemon gave no address")

    def stop(self):
        self.process.terminate()
        self.process.wait(10)


# --- /proc ---

def process_tree(pid: int) -> list[int]:
    return [p for p in harness.process_tree(pid) if Path(f"/proc/{p}").exists()]


def thread_counters(pid: int) -> dict[int, tuple[int, int]]:
    """Per thread of pid: (run time in ns, voluntary context switches)."""
    out = {}
    try:
        tasks = list(Path(f"/proc/{pid}/task").iterdir())
    except OSError:
        return out
    for task in tasks:
        try:
            ns = int((task / "schedstat").read_text().split()[0])
            sw = sum(int(line.split()[1]) for line in (task / "status").read_text().splitlines()
                     if line.startswith("voluntary_ctxt_switches"))
        except (OSError, ValueError, IndexError):
            continue  # the thread ended between the listing and the read
        out[int(task.name)] = (ns, sw)
    return out


def role(pid: int, root: int) -> str:
    if pid == root:
        return "host"
    comm = Path(f"/proc/{pid}/comm").read_text().strip()
    if comm.startswith("WebKitWebProces"):
        return "web"
    if comm.startswith("WebKitNetworkPr"):
        return "network"
    return comm


def uss_bytes(pids) -> int:
    total = 0
    for pid in pids:
        for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            if line.startswith(("Private_Clean:", "Private_Dirty:")):
                total += int(line.split()[1]) * 1024
    return total


def resident_ranges(pid: int):
    start = end = None
    for line in Path(f"/proc/{pid}/smaps").read_text().splitlines():
        head = line.split(maxsplit=1)[0]
        if "-" in head and not head.endswith(":"):
            a, b = head.split("-")
            start, end = int(a, 16), int(b, 16)
        elif head == "Rss:" and int(line.split()[1]) > 0:
            yield start, end


def footprint_bytes(pids) -> int:
    """Each physical page mapped by any of the processes, once."""
    frames: set[int] = set()
    for pid in pids:
        with open(f"/proc/{pid}/pagemap", "rb") as pagemap:
            for start, end in resident_ranges(pid):
                entries = array.array("Q")
                try:
                    pagemap.seek(start // PAGE * 8)
                    entries.frombytes(pagemap.read((end - start) // PAGE * 8))
                except OSError:  # [vsyscall] and the like: not backed by this process's pages
                    continue
                frames.update(e & PFN_MASK for e in entries if e & PRESENT)
    if 0 in frames:
        raise BenchError("pagemap hides frame numbers: run as root")
    return len(frames) * PAGE


# --- one running instance ---

@dataclass
class Run:
    ready_s: float = 0.0
    page_s: float = 0.0
    cpu_pct: float = 0.0
    wakeups: dict[str, float] = field(default_factory=dict)
    uss_mb: float = 0.0
    footprint_mb: float = 0.0


class Instance:
    def __init__(self, label: str, command: list[str], display: str, template: Path | None, is_app: bool,
                 extra_env: dict[str, str]):
        self.label = label
        self.is_app = is_app
        self.work = Path(tempfile.mkdtemp(prefix="noravel-idle-"))
        if template:
            shutil.copytree(template, self.work, dirs_exist_ok=True)
        for name in ("data", "config", "cache"):
            (self.work / name).mkdir(exist_ok=True)
        self.bus = PrivateBus()
        if is_app and name_owned(self.bus.address):
            raise BenchError("a fresh bus already has the app's name")
        env = dict(os.environ, DISPLAY=display, DBUS_SESSION_BUS_ADDRESS=self.bus.address, NO_AT_BRIDGE="1",
                   NORAVEL_AUDIO_SINK="fakesink sync=true", G_MESSAGES_DEBUG="noravel noravel-adhan",
                   XDG_DATA_HOME=str(self.work / "data"), XDG_CONFIG_HOME=str(self.work / "config"),
                   XDG_CACHE_HOME=str(self.work / "cache"), XDG_RUNTIME_DIR=str(self.work), **extra_env)
        if not is_app:
            command = [*command, str(self.work / "data" / "floor"), str(self.work / "cache" / "floor")]
        self.ready = threading.Event()
        self.page_ms = None
        self.ready_at = None
        self.lines: list[str] = []
        self.started = time.monotonic()
        self.process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        text=True, start_new_session=True)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            now = time.monotonic()
            self.lines.append(line.rstrip())
            words = line.split()
            ms = None
            if not self.is_app and words[:1] == ["ready"]:
                ms = float(words[1])
            elif self.is_app and "page ready" in line and "after navigation start" in line:
                ms = float(words[words.index("ready") + 1])
            if ms is not None and not self.ready.is_set():
                self.ready_at, self.page_ms = now, ms
                self.ready.set()

    def wait_ready(self, run: Run):
        if not self.ready.wait(READY_TIMEOUT):
            raise BenchError(f"{self.label}: no ready message within {READY_TIMEOUT} s; output:\n" +
                             "\n".join(self.lines[-20:]))
        run.ready_s = positive(self.ready_at - self.started, f"{self.label} start → ready")
        run.page_s = positive(self.page_ms / 1000, f"{self.label} page's own share")
        if self.is_app and not name_owned(self.bus.address):
            raise BenchError(f"{self.label}: the app does not own {APP_ID} on its bus")

    def measure(self, run: Run, window: float, memory: bool):
        """Counters are read per thread once a second: a thread's counts vanish with it, so one
        that ends in the window loses at most its last second; a new one counts from zero."""
        pid = self.process.pid
        first: dict[int, tuple[int, int]] = {}
        last: dict[int, tuple[int, int]] = {}
        owner: dict[int, str] = {}

        def sample(initial: bool):
            for p in process_tree(pid):
                try:
                    name = role(p, pid)
                except OSError:
                    continue
                for tid, counts in thread_counters(p).items():
                    if initial:
                        first[tid] = counts
                    owner.setdefault(tid, name)
                    last[tid] = counts

        sample(True)
        t0 = time.monotonic_ns()
        deadline = t0 + int(window * 1e9)
        while (now := time.monotonic_ns()) < deadline:
            time.sleep(min(1.0, (deadline - now) / 1e9))
            sample(False)
        elapsed = time.monotonic_ns() - t0
        if self.process.poll() is not None:
            raise BenchError(f"{self.label} ended during the window")
        total_ns = 0
        for tid, (ns, sw) in last.items():
            ns0, sw0 = first.get(tid, (0, 0))
            if ns < ns0 or sw < sw0:
                raise BenchError(f"{self.label}: thread {tid}'s counters went backwards")
            total_ns += ns - ns0
            run.wakeups[owner[tid]] = run.wakeups.get(owner[tid], 0) + (sw - sw0) * 60e9 / elapsed
        run.cpu_pct = positive(100 * total_ns / elapsed, f"{self.label} CPU")
        positive(sum(run.wakeups.values()), f"{self.label} wake-ups")
        if memory:
            tree = process_tree(pid)
            run.uss_mb = positive(uss_bytes(tree) / 2**20, f"{self.label} USS")
            run.footprint_mb = positive(footprint_bytes(tree) / 2**20, f"{self.label} footprint")

    def stop(self):
        tree = []
        if self.process.poll() is None:
            tree = process_tree(self.process.pid)
            os.killpg(self.process.pid, signal.SIGTERM)
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        for p in tree:  # helpers that left the group
            try:
                os.kill(p, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.bus.stop()
        shutil.rmtree(self.work, ignore_errors=True)


# --- scenarios ---

CHOOSE_CITY = """localStorage.setItem('noravel-desktop-settings', JSON.stringify({location: {
  cityId: 'makkah', name: 'مكة المكرمة', latitude: 21.4225, longitude: 39.8262,
  country: 'SA', timeZone: 'Asia/Riyadh'}}));"""


def app_template(display: str) -> Path:
    """The folders of an installed app with a city chosen, so the countdown runs. The first start
    also creates the web view's storage; it is not measured."""
    work = Path(tempfile.mkdtemp(prefix="noravel-idle-template-"))
    bus = PrivateBus()
    env = dict(os.environ, DISPLAY=display, DBUS_SESSION_BUS_ADDRESS=bus.address, NO_AT_BRIDGE="1",
               XDG_DATA_HOME=str(work / "data"), XDG_CONFIG_HOME=str(work / "config"),
               XDG_CACHE_HOME=str(work / "cache"))
    try:
        app = harness.App([], env)
        try:
            # The page persists its own settings now and then: write the city, reload at once,
            # and make sure the countdown is there.
            for _ in range(5):
                app.execute(CHOOSE_CITY + "location.reload();")
                time.sleep(1)
                app.wait_page()
                try:
                    harness.wait_for(lambda: app.execute("return !!document.querySelector('.countdown')"),
                                     timeout=10, what="the countdown")
                    break
                except TimeoutError:
                    continue
            else:
                raise BenchError("the app's main screen shows no countdown with the city chosen")
        finally:
            app.close()
    finally:
        bus.stop()
    return work


@dataclass
class Scenario:
    label: str
    app: bool
    args: list[str]
    memory: bool


SCENARIOS = [
    Scenario("floor", False, [], True),
    Scenario("floor ticker", False, ["--ticker"], False),
    Scenario("floor hidden", False, ["--hidden"], False),
    Scenario("app", True, [], True),
    Scenario("app hidden", True, ["--hidden"], False),
]


def run_once(s: Scenario, display: str, floor: Path, app: Path, template: Path, window: float,
             settle: float, extra_env: dict[str, str]) -> Run:
    command = [str(app), *s.args] if s.app else [str(floor), *s.args]
    instance = Instance(s.label, command, display, template if s.app else None, s.app, extra_env)
    try:
        run = Run()
        instance.wait_ready(run)
        time.sleep(settle)
        instance.measure(run, window, s.memory)
        return run
    finally:
        instance.stop()


def spread(values: list[float], digits: int) -> str:
    med = statistics.median(values)
    if len(values) == 1:
        return f"{med:.{digits}f}"
    return f"{med:.{digits}f} ({min(values):.{digits}f}–{max(values):.{digits}f})"


def ratio(num: list[float], den: list[float]) -> str:
    # Only wake-up counts can be zero (an idle helper); every other figure was checked per run.
    base = statistics.median(den)
    return f"{statistics.median(num) / base:.2f}" if base > 0 else "– (floor: none)"


def table(runs: dict[str, list[Run]]) -> str:
    def col(label, getter):
        return [getter(r) for r in runs[label]]

    rows = ["| | floor | floor, 1 s ticker | app | app ÷ floor |", "|---|---|---|---|---|"]

    def row(name, app_label, floor_label, getter, digits, ticker=False, ticker_is_floor=False):
        a, f = col(app_label, getter), col(floor_label, getter)
        t = spread(col("floor ticker", getter), digits) if ticker else "–"
        base = col("floor ticker", getter) if ticker_is_floor else f
        rows.append(f"| {name} | {spread(f, digits)} | {t} | {spread(a, digits)} | {ratio(a, base)} |")

    row("start → page ready (s)", "app", "floor", lambda r: r.ready_s, 3, ticker=True)
    row("page's own share, navigation start → ready (s)", "app", "floor", lambda r: r.page_s, 3, ticker=True)
    row("CPU, window shown, countdown running (% of a core; ratio to the ticker)", "app", "floor",
        lambda r: r.cpu_pct, 3, ticker=True, ticker_is_floor=True)
    row("CPU, hidden (% of a core)", "app hidden", "floor hidden", lambda r: r.cpu_pct, 3)
    row("USS, all processes (MB)", "app", "floor", lambda r: r.uss_mb, 1)
    row("footprint, each physical page once (MB)", "app", "floor", lambda r: r.footprint_mb, 1)
    names = sorted({n for rs in runs.values() for r in rs for n in r.wakeups})
    for name in names:
        if all(name in r.wakeups for rs in runs.values() for r in rs):
            row(f"wake-ups per minute, {name} process, shown (ratio to the ticker)", "app", "floor",
                lambda r, n=name: r.wakeups[n], 0, ticker=True, ticker_is_floor=True)
    for name in names:
        if all(name in r.wakeups for label in ("app hidden", "floor hidden") for r in runs[label]):
            row(f"wake-ups per minute, {name} process, hidden", "app hidden", "floor hidden",
                lambda r, n=name: r.wakeups[n], 0)
    return "\n".join(rows)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--pairs", type=int, default=5)
    parser.add_argument("--window", type=float, default=180, help="seconds of each CPU window (>= 180 for figures)")
    parser.add_argument("--settle", type=float, default=20, help="seconds after ready before a window starts")
    parser.add_argument("--binary", default=str(ROOT / "build" / "bin" / "noravel"))
    parser.add_argument("--env", action="append", default=[], metavar="NAME=VALUE",
                        help="set in the environment of app and floor alike (e.g. a WebKit switch)")
    args = parser.parse_args()
    extra_env = dict(item.split("=", 1) for item in args.env)
    if os.geteuid() != 0:
        raise BenchError("the footprint reads /proc/<pid>/pagemap frame numbers: run as root")
    app = Path(args.binary).resolve()
    if not app.exists():
        raise BenchError(f"{app} does not exist; build the app first")
    os.environ["NORAVEL_BINARY"] = str(app)
    refuse_when_running()
    floor = build_floor()
    runs: dict[str, list[Run]] = {s.label: [] for s in SCENARIOS}
    with virtual_display() as display:
        template = app_template(display)
        try:
            for pair in range(args.pairs):
                # Alternate the order so that a drift of the machine's load does not favour either.
                order = SCENARIOS if pair % 2 == 0 else list(reversed(SCENARIOS))
                for s in order:
                    run = run_once(s, display, floor, app, template, args.window, args.settle, extra_env)
                    runs[s.label].append(run)
                    wakeups = ", ".join(f"{k} {v:.0f}" for k, v in sorted(run.wakeups.items()))
                    print(f"pair {pair + 1}/{args.pairs} {s.label}: ready {run.ready_s:.3f} s "
                          f"(page {run.page_s:.3f} s), CPU {run.cpu_pct:.3f} %, wake-ups/min {wakeups}"
                          + (f", USS {run.uss_mb:.1f} MB, footprint {run.footprint_mb:.1f} MB" if s.memory else ""),
                          file=sys.stderr, flush=True)
        finally:
            shutil.rmtree(template, ignore_errors=True)
    print(table(runs))
    print(f"\nMedian (min–max) of {args.pairs} interleaved pairs, CPU windows of {args.window:g} s after "
          f"{args.settle:g} s of settling.\nCommand: python3 bench/idle.py --pairs {args.pairs} "
          f"--window {args.window:g} --settle {args.settle:g}" + "".join(f" --env {e}" for e in args.env))


def run_bench(main, what: str) -> None:
    """Runs a benchmark's main; a BenchError ends it with its message and exit status 1."""
    try:
        main()
    except BenchError as error:
        print(f"{what} failed: {error}", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    run_bench(main, "idle benchmark")
