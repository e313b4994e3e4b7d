"""Relaunch after an update: the app started from a per-user install (ROOT/current → a version's
folder) ends when the page asks for a relaunch, and the version `current` names starts in its
place and takes over the application's name."""
import os
import shutil
import signal
import subprocess
from pathlib import Path

import harness


def per_user_install(root, folder: str):
    """ROOT/<folder> holding this build's bin/ and share/, and ROOT/current pointing at it."""
    tree = root / folder
    (tree / "bin").mkdir(parents=True)
    shutil.copy2(harness.binary(), tree / "bin" / "noravel")
    shutil.copytree(harness.binary().parents[1] / "share", tree / "share", symlinks=True)
    os.symlink(folder, root / "current")
    return tree / "bin" / "noravel"


def apps_only(pids: list[int]) -> list[int]:
    """Without the supervisor, which runs the same executable under its own process name."""
    def name(pid):
        try:
            return Path(f"/proc/{pid}/comm").read_text().strip()
        except OSError:
            return None
    return [p for p in pids if name(p) not in (None, "nrv-supervisor")]


def test_relaunch_starts_the_current_version_and_ends_this_one(launch, tmp_path, monkeypatch):
    program = per_user_install(tmp_path / "install", "noravel-0.11.0-linux-x86_64")
    monkeypatch.setenv("NORAVEL_BINARY", str(program))
    app = launch("--hidden")
    old = app.pid
    assert harness.app_pids(program) == [old]

    try:
        answer = app.execute_async(
            "const done = arguments[0];"
            "window.__NORAVEL__.plugin('process:relaunch', {}).then(v => done(['ok', v]), e => done(['error', String(e)]));"
            "setTimeout(() => done(['pending']), 3000);")
        assert answer[0] in ("ok", "pending"), answer
    except harness.WebDriverError:
        pass  # the instance ended while the driver waited for the answer: what a relaunch does

    harness.wait_for(lambda: not harness.pid_alive(old), timeout=15, what="the old instance to end")
    # The relaunched app, not its supervisor (the same executable), takes over the name; a launch
    # before it owns the name would race it.
    try:
        new = harness.wait_for(lambda: (owner := harness.bus_name_owner(app.env)) not in (None, old) and owner,
                               timeout=35, what="the relaunched instance to own the application's name")
        assert new in apps_only(harness.app_pids(program))
        # The new instance owns the name: a second launch hands over to it and exits at once.
        second = subprocess.run([str(program), "--hidden"], env=app.env, capture_output=True, text=True, timeout=20)
        assert second.returncode == 0, second.stderr
        assert harness.pid_alive(new)
        assert apps_only(harness.app_pids(program)) == [new]
    finally:
        # The relaunched app ends on SIGTERM, and its supervisor with it.
        for pid in apps_only(harness.app_pids(program)):
            for member in harness.process_tree(pid):
                try:
                    os.kill(member, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        harness.wait_for(lambda: not harness.app_pids(program), timeout=15,
                         what="the relaunched instance and its supervisor to end")
