"""Kill -9 trials: the app killed at random moments of risky work, then started again.

  downloads  two surahs downloading at once from a slow local server, both starting with the
             shared basmala file; afterwards no file under a final ayah name differs from what
             was served, and the next pair of downloads completes both surahs
  settings   settings changed as fast as the settings screen takes them; the next start reads
             a complete, valid settings record (and any start-at-login entry is whole)
  adhan      an adhan firing, its window going above the others, and playing; after the restart
             nothing is above and nothing plays; in every scenario no process of the killed
             instance outlives it

Run in the end-to-end session (a virtual display with a window manager, a private D-Bus
session, a silent audio sink); each scenario gets fresh folders of its own:
    dbus-run-session -- bash tests/e2e/run.sh --script tests/crash/trials.py \
        [--trials 100] [--seed 1] [downloads settings adhan]
Prints one line per trial and the totals per scenario; exits 1 when anything was found.
"""
from __future__ import annotations

import argparse
import os
import random
import shutil
import sys
import tempfile
import time
from collections import Counter
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
import crash_scenarios as crash  # noqa: E402
import harness  # noqa: E402
from doubles.desktop import NotificationServer  # noqa: E402

# Counts that must stay zero; the others are reported as they come.
FAULTS = {"helpers_left", "partial_files", "incomplete_surahs", "invalid_records", "bad_autostart_entries",
          "left_on_top", "playing_after_restart"}


class Folders:
    """Fresh XDG folders for one scenario, and launches of the app into them."""

    def __init__(self, scratch: Path, name: str):
        self.root = scratch / name
        self.env = dict(os.environ)
        for part in ("data", "config", "cache", "runtime"):
            (self.root / part).mkdir(parents=True)
            self.env[f"XDG_{part.upper()}_{'DIR' if part == 'runtime' else 'HOME'}"] = str(self.root / part)
        (self.root / "runtime").chmod(0o700)
        self.env.setdefault("NORAVEL_AUDIO_SINK", "fakesink sync=true")
        self.config = self.root / "config"
        self.app_data = self.root / "data" / harness.APP_ID

    def launcher(self, *args: str):
        return lambda: harness.App(list(args), self.env)


def one_trial(name: str, app, relaunch, folders: Folders, rng: random.Random):
    if name == "downloads":
        # The surah takes about a second and a half to arrive.
        return crash.download_trial(app, relaunch, folders.app_data, crash.random_wait(0, 1.6, rng))
    if name == "settings":
        app.wait_visible()
        return crash.settings_trial(app, relaunch, folders.config, crash.random_wait(0.05, 2, rng))
    # From half a second before the alarm to three and a half seconds into the adhan.
    return crash.adhan_trial(app, relaunch, crash.random_wait(0, 4, rng), lead_ms=2000)


def run(name: str, trials: int, rng: random.Random, scratch: Path) -> Counter:
    folders = Folders(scratch, name)
    totals: Counter = Counter()
    server = None
    if name == "downloads":
        server = crash.SlowAyahServer()
        folders.env["NORAVEL_RECITATION_SERVER"] = server.origin
        relaunch = folders.launcher("--hidden")
    elif name == "settings":
        relaunch = folders.launcher()
    else:
        relaunch = folders.launcher("--hidden")
    app = relaunch()
    try:
        for trial in range(1, trials + 1):
            started = time.monotonic()
            try:
                app, found = one_trial(name, app, relaunch, folders, rng)
            except Exception as error:  # noqa: BLE001  (the harness, not the app: start afresh)
                print(f"{name} {trial:3d}/{trials} harness error: {error!r}", flush=True)
                totals["harness_errors"] += 1
                app.close()
                for pid in harness.app_pids():  # a start that failed halfway
                    for p in harness.process_tree(pid):
                        crash.kill_quietly(p)
                app = relaunch()
                continue
            totals.update(found)
            totals["trials"] += 1
            faults = {k: v for k, v in found.items() if k in FAULTS and v}
            print(f"{name} {trial:3d}/{trials} {time.monotonic() - started:5.1f} s "
                  f"{'FOUND ' + str(faults) if faults else 'ok'} {dict(found)}", flush=True)
    finally:
        app.close()
        if server:
            server.stop()
    return totals


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--trials", type=int, default=100)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("scenarios", nargs="*", default=["downloads", "settings", "adhan"])
    opts = parser.parse_args()
    rng = random.Random(opts.seed)
    scratch = Path(tempfile.mkdtemp(prefix="noravel-crash-"))
    notifications = NotificationServer(scratch / "notifications.json")
    summary = {}
    try:
        for name in opts.scenarios:
            began = time.monotonic()
            summary[name] = run(name, opts.trials, rng, scratch)
            summary[name]["minutes"] = round((time.monotonic() - began) / 60, 1)
    finally:
        notifications.stop()
        shutil.rmtree(scratch, ignore_errors=True)
    found = False
    for name, totals in summary.items():
        print(f"{name}: " + ", ".join(f"{k} {v}" for k, v in sorted(totals.items())))
        found |= any(totals[k] for k in FAULTS)
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
