"""Shared plumbing of the doubles: a JSON record file rewritten atomically on every change."""
from __future__ import annotations

import json
import os
import signal
import sys
from pathlib import Path

from gi.repository import GLib


class Record:
    def __init__(self, path: str, initial: dict):
        self.path = Path(path)
        self.data = initial
        self.save()

    def save(self):
        tmp = self.path.with_suffix(".tmp")
        tmp.write_text(json.dumps(self.data, ensure_ascii=False, indent=1))
        os.replace(tmp, self.path)


def run_loop(loop: GLib.MainLoop):
    """Runs until SIGTERM/SIGINT; prints READY once the loop turns (callers wait for it)."""
    for sig in (signal.SIGTERM, signal.SIGINT):
        GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, sig, loop.quit)
    loop.run()
    sys.stdout.flush()
