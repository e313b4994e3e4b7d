"""Shared plumbing of the doubles: a JSON record file rewritten atomically on every change."""
from __future__ import annotations

import json
import os
import signal
from pathlib import Path

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402


class Record:
    def __init__(self, path: str, initial: dict):
        self.path = Path(path)
        self.data = initial
        self.save()

    def save(self):
        tmp = self.path.with_suffix(".tmp")
        tmp.write_text(json.dumps(self.data, ensure_ascii=False, indent=1))
        os.replace(tmp, self.path)


def serve(bus, name: str, path: str, xml: str, record: Record, on_call, on_get=None):
    """Exports the interface at `path`, owns `name` (marking the record "owned" once it
    does) and runs until SIGTERM/SIGINT or until the name is lost."""
    info = Gio.DBusNodeInfo.new_for_xml(xml).interfaces[0]
    bus.register_object(path, info, on_call, on_get, None)
    loop = GLib.MainLoop()

    def acquired(*_):
        record.data["owned"] = True
        record.save()

    Gio.bus_own_name_on_connection(bus, name, Gio.BusNameOwnerFlags.NONE, acquired, lambda *_: loop.quit())
    for sig in (signal.SIGTERM, signal.SIGINT):
        GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, sig, loop.quit)
    loop.run()
