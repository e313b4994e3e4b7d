"""Start-up time, idle memory and idle CPU of the real app (run by bench/startup.sh).

ready: process start → the page's load event, from the kernel's start time of the process
       and the page's own navigation timing, median of 5 runs (driven by WebKitWebDriver).
PSS:   summed over the app's process tree (host, web and network processes) from
       /proc/<pid>/smaps_rollup, after the app has settled.
CPU:   user + system time of that tree over 60 s, as a share of one core.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
import harness  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")
IDLE_SECONDS = int(os.environ.get("NORAVEL_BENCH_IDLE_SECONDS", "60"))
SETTLE_SECONDS = 10


def boot_epoch() -> float:
    uptime = float(Path("/proc/uptime").read_text().split()[0])
    return time.time() - uptime


def process_start_epoch(pid: int) -> float:
    start_ticks = int(Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[19])
    return boot_epoch() + start_ticks / TICKS


def cpu_seconds(pids) -> float:
    total = 0
    for pid in pids:
        try:
            fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total / TICKS


def pss_mb(pids) -> float:
    total_kb = 0
    for pid in pids:
        try:
            for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
                if line.startswith("Pss:"):
                    total_kb += int(line.split()[1])
        except OSError:
            pass
    return total_kb / 1024


def env_with_fresh_folders(base: Path) -> dict:
    env = dict(os.environ)
    for name in ("data", "config", "cache"):
        (base / name).mkdir(parents=True, exist_ok=True)
    env.update(XDG_DATA_HOME=str(base / "data"), XDG_CONFIG_HOME=str(base / "config"),
               XDG_CACHE_HOME=str(base / "cache"))
    return env


# The usual state of an installed app: a city is chosen, so the countdown runs.
CHOOSE_CITY = """localStorage.setItem('noravel-desktop-settings', JSON.stringify({location: {
  cityId: 'makkah', name: 'مكة المكرمة', latitude: 21.4225, longitude: 39.8262,
  country: 'SA', timeZone: 'Asia/Riyadh'}}));"""


def choose_city(env) -> None:
    app = harness.App([], env)
    try:
        harness.wait_for(lambda: app.execute("return document.readyState === 'complete'"),
                         timeout=20, what="page load")
        app.execute(CHOOSE_CITY)
    finally:
        app.close()


def ready_seconds(env) -> float:
    app = harness.App([], env)
    try:
        harness.wait_for(lambda: app.execute(
            "const n = performance.getEntriesByType('navigation')[0]; return n && n.loadEventEnd > 0"),
            timeout=20, what="load event")
        load_end = app.execute(
            "return performance.timeOrigin + performance.getEntriesByType('navigation')[0].loadEventEnd")
        return load_end / 1000 - process_start_epoch(app.pid)
    finally:
        app.close()


def idle(env, args) -> tuple[float, float]:
    proc = subprocess.Popen([str(harness.binary()), *args], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(SETTLE_SECONDS)
        tree = harness.process_tree(proc.pid)
        cpu0, t0 = cpu_seconds(tree), time.monotonic()
        time.sleep(IDLE_SECONDS)
        cpu1, t1 = cpu_seconds(tree), time.monotonic()
        return pss_mb(tree), 100 * (cpu1 - cpu0) / (t1 - t0)
    finally:
        proc.terminate()
        proc.wait(10)


def main():
    with tempfile.TemporaryDirectory(prefix="noravel-bench-") as tmp:
        env = env_with_fresh_folders(Path(tmp))
        choose_city(env)  # first start creates the storage folders; not counted
        runs = [ready_seconds(env) for _ in range(5)]
        print(f"start → page ready: median {statistics.median(runs):.3f} s "
              f"(runs: {', '.join(f'{r:.3f}' for r in runs)})")
        for label, args in (("visible", []), ("hidden", ["--hidden"])):
            pss, cpu = idle(env, args)
            print(f"idle {label}: PSS {pss:.1f} MB over the app's processes, "
                  f"CPU {cpu:.2f} % of one core over {IDLE_SECONDS} s")


if __name__ == "__main__":
    main()
