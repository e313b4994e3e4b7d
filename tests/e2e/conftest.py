"""Fixtures shared by every end-to-end module.

`launch(*args, launcher=None)` starts the real app under WebKitWebDriver (through `launcher`
when given, see harness.exit_status_wrapper) with per-test XDG folders and returns a
harness.App; everything launched is closed after the test. `app_env` is the environment
(dict) those launches use, `xdg` its folders.
"""
from __future__ import annotations

import json
import os
import shutil
import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).parent))
import durations  # noqa: E402
import harness  # noqa: E402
from doubles.fixtures import notifications, tray_host  # noqa: E402,F401  (desktop doubles)


@pytest.fixture(scope="session")
def binary() -> Path:
    return harness.binary()


@pytest.fixture
def xdg(tmp_path) -> dict[str, Path]:
    dirs = {name: tmp_path / name for name in ("data", "config", "cache", "runtime")}
    for d in dirs.values():
        d.mkdir()
    dirs["runtime"].chmod(0o700)
    return dirs


@pytest.fixture
def app_env(xdg) -> dict[str, str]:
    env = dict(os.environ)
    env.update({
        "XDG_DATA_HOME": str(xdg["data"]),
        "XDG_CONFIG_HOME": str(xdg["config"]),
        "XDG_CACHE_HOME": str(xdg["cache"]),
        "XDG_RUNTIME_DIR": str(xdg["runtime"]),
    })
    env.setdefault("NORAVEL_AUDIO_SINK", "fakesink sync=true")
    return env


@pytest.fixture
def app_data(xdg) -> Path:
    return xdg["data"] / harness.APP_ID


@pytest.fixture
def launch(app_env, binary):
    yield from harness.launches(app_env, binary)


@pytest.fixture(autouse=True)
def _no_leftover_instance(binary):
    # A leftover primary instance would swallow every launch of the next test.
    assert not harness.app_pids(binary), "an app instance is already running"
    yield


def pytest_collection_modifyitems(config, items):
    # NORAVEL_E2E_SHARD=i/n keeps the i-th of n shards of about equal time (by the durations
    # measured in a full run, see durations.py): the test command runs the shards side by side,
    # each in its own D-Bus session and display.
    shard = os.environ.get("NORAVEL_E2E_SHARD")
    if not shard:
        return
    index, count = (int(part) for part in shard.split("/"))
    names = [item.nodeid for item in items]
    kept = set(durations.split(names, durations.load(), count)[index])
    config.hook.pytest_deselected(items=[item for item in items if item.nodeid not in kept])
    items[:] = [item for item in items if item.nodeid in kept]


# NORAVEL_E2E_DURATIONS_OUT=FILE: each test's seconds in this run (set-up and tear-down
# included) go into FILE, for durations.py to merge.
_seconds: dict[str, float] = {}


def pytest_runtest_logreport(report):
    _seconds[report.nodeid] = _seconds.get(report.nodeid, 0.0) + report.duration


def pytest_sessionfinish(session):
    out = os.environ.get("NORAVEL_E2E_DURATIONS_OUT")
    if out and _seconds:
        Path(out).write_text(json.dumps({k: round(v, 1) for k, v in sorted(_seconds.items())}, indent=1) + "\n")


def pytest_report_header(config):
    return [f"noravel binary: {os.environ.get('NORAVEL_BINARY', 'build/bin/noravel')}"
            f", shard {os.environ.get('NORAVEL_E2E_SHARD', 'all')}",
            f"display: {os.environ.get('DISPLAY')}, wm: {shutil.which('openbox') and 'openbox'}"]
