#!/usr/bin/python3
"""A minimal tray host: owns org.kde.StatusNotifierWatcher, records every item that
registers, and re-reads an item's ToolTip whenever it announces NewToolTip, as a panel does.

    status_notifier_watcher.py RECORD.json [--mode normal|silent|error]

silent: never answers RegisterStatusNotifierItem; error: answers it with an error.
The record: {"owned": bool, "registrations": [{"service", "sender"}], "tooltips": [[sender, text]...]}
"""
from __future__ import annotations

import argparse
import sys
from pathlib import Path

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from doubles.recorder import Record, serve  # noqa: E402

WATCHER = "org.kde.StatusNotifierWatcher"
XML = """<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
</interface></node>"""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("record")
    ap.add_argument("--mode", choices=["normal", "silent", "error"], default="normal")
    opts = ap.parse_args()

    record = Record(opts.record, {"owned": False, "registrations": [], "tooltips": []})
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    held = []  # unanswered invocations of the silent mode stay alive here

    def item_address(service: str, sender: str) -> tuple[str, str]:
        return (sender, service) if service.startswith("/") else (service, "/StatusNotifierItem")

    def read_tooltip(name: str, path: str, sender: str):
        def done(conn, res):
            try:
                (value,) = conn.call_finish(res).unpack()
                record.data["tooltips"].append([sender, value[2]])
                record.save()
            except GLib.Error as err:
                record.data["tooltips"].append([sender, f"error: {err.message}"])
                record.save()
        bus.call(name, path, "org.freedesktop.DBus.Properties", "Get",
                 GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "ToolTip")),
                 GLib.VariantType("(v)"), Gio.DBusCallFlags.NONE, 5000, None, done)

    def on_call(conn, sender, path, iface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            if opts.mode == "silent":
                held.append(invocation)
                return
            if opts.mode == "error":
                invocation.return_dbus_error("org.kde.StatusNotifierWatcher.Error.Refused", "refused by test")
                return
            (service,) = params.unpack()
            name, item_path = item_address(service, sender)
            record.data["registrations"].append({"service": service, "sender": sender})
            record.save()
            # Signals come from the unique name even when the item registered a well-known one.
            bus.signal_subscribe(sender, "org.kde.StatusNotifierItem", "NewToolTip", item_path, None,
                                 Gio.DBusSignalFlags.NONE,
                                 lambda *a: read_tooltip(name, item_path, sender))
            read_tooltip(name, item_path, sender)
            conn.emit_signal(None, "/StatusNotifierWatcher", WATCHER, "StatusNotifierItemRegistered",
                             GLib.Variant("(s)", (service,)))
        invocation.return_value(None)

    def on_get(conn, sender, path, iface, prop):
        if prop == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", [r["service"] for r in record.data["registrations"]])
        if prop == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        return GLib.Variant("i", 0)

    serve(bus, WATCHER, "/StatusNotifierWatcher", XML, record, on_call, on_get)


if __name__ == "__main__":
    main()
