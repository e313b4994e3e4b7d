"""A private virtual display and the environment the benchmarks start the app in."""
import os
import subprocess
from pathlib import Path


def start_display(work: Path) -> tuple[subprocess.Popen, dict[str, str]]:
    """Starts Xvfb on a free display; returns it and an environment with the app's folders under
    `work`, no accessibility bus and a silent sink that still plays in real time."""
    display_r, display_w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(display_w), "-screen", "0", "1280x900x24", "-nolisten", "tcp"],
                            pass_fds=[display_w], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(display_w)
    with os.fdopen(display_r) as f:
        display = f.readline().strip()
    env = dict(os.environ, DISPLAY=f":{display}", NO_AT_BRIDGE="1", NORAVEL_AUDIO_SINK="fakesink sync=true")
    for name in ("DATA", "CONFIG", "CACHE"):
        env[f"XDG_{name}_HOME"] = str(work / name.lower())
    return xvfb, env
