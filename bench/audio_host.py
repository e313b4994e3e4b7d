"""Resident memory and CPU time of the running app, idle and while it plays the adhan.

Starts the real executable on a private virtual display (under the end-to-end harness's
WebKitWebDriver control), reads /proc of the host process, then asks it to play the whole
bundled adhan through "fakesink sync=true" and reads again. Run inside dbus-run-session:
    dbus-run-session -- /usr/bin/python3 bench/audio_host.py [path/to/noravel]
"""
import os
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import harness  # noqa: E402
from bench_display import app_session  # noqa: E402

CLK_TCK = os.sysconf("SC_CLK_TCK")


def rss_kb(pid: int) -> int:
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return -1


def cpu_seconds(pid: int) -> float:
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLK_TCK  # utime + stime


def sample(pid: int, seconds: float) -> tuple[int, float]:
    """Largest RSS seen and CPU seconds used over the next `seconds`."""
    cpu0, peak, end = cpu_seconds(pid), 0, time.monotonic() + seconds
    while time.monotonic() < end:
        peak = max(peak, rss_kb(pid))
        time.sleep(0.5)
    return peak, cpu_seconds(pid) - cpu0


def main():
    if len(sys.argv) > 1:
        os.environ["NORAVEL_BINARY"] = str(Path(sys.argv[1]).resolve())
    with app_session(["--hidden"]) as app:
        time.sleep(10)  # let the page finish starting
        idle_rss, idle_cpu = sample(app.pid, 30)
        assert app.invoke("play_adhan", {"sound": "bundled:nabawi"}) == ("ok", None)
        harness.wait_for(lambda: app.invoke("is_adhan_playing") == ("ok", True), timeout=5, what="playing")
        play_rss, play_cpu = sample(app.pid, 30)
        app.invoke("stop_adhan")
        time.sleep(1)
        after_rss = rss_kb(app.pid)
        print(f"host idle:    RSS {idle_rss / 1024:.1f} MiB, CPU {idle_cpu:.2f} s per 30 s")
        print(f"host playing: RSS {play_rss / 1024:.1f} MiB, CPU {play_cpu:.2f} s per 30 s of the MP3 adhan")
        print(f"host after stop: RSS {after_rss / 1024:.1f} MiB")


if __name__ == "__main__":
    main()
