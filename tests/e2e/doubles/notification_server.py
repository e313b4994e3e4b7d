#!/usr/bin/python3
"""A notification server that records every notification.

    notification_server.py RECORD.json [--mode normal|silent|error|hold]

silent: never answers Notify; error: answers it with an error; hold: answers nothing until
it gets SIGUSR1, then answers (and records) the held calls in order and later ones at once.
The record: {"owned": bool, "notifications": [{"id", "app_name", "summary", "body", "app_icon", "actions", "hints"}]}

A test clicks a notification as a user would by calling InvokeAction(id, key) on the test
interface (TEST_IFACE at the same path): the server emits ActionInvoked(id, key).
"""
from __future__ import annotations

import argparse
import signal
import sys
from pathlib import Path

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from doubles.recorder import Record, serve  # noqa: E402

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
TEST_IFACE = "com.kelvadro.noravel.test.Notifications"
TEST_XML = f"""<node><interface name="{TEST_IFACE}">
  <method name="InvokeAction"><arg type="u" direction="in"/><arg type="s" direction="in"/></method>
</interface></node>"""
XML = """<node><interface name="org.freedesktop.Notifications">
  <method name="Notify">
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
  </method>
  <method name="CloseNotification"><arg type="u" direction="in"/></method>
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="GetServerInformation">
    <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
  </method>
  <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
</interface></node>"""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("record")
    ap.add_argument("--mode", choices=["normal", "silent", "error", "hold"], default="normal")
    opts = ap.parse_args()

    record = Record(opts.record, {"owned": False, "notifications": [], "calls": 0})
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    held = []
    mode = opts.mode

    def answer(params, invocation):
        app_name, _replaces, icon, summary, body, actions, hints, _timeout = params.unpack()
        nid = len(record.data["notifications"]) + 1
        record.data["notifications"].append({
            "id": nid, "app_name": app_name, "summary": summary, "body": body, "app_icon": icon,
            "actions": actions,
            "hints": {k: v for k, v in hints.items() if isinstance(v, (str, int, bool))}})
        record.save()
        invocation.return_value(GLib.Variant("(u)", (nid,)))

    def release():
        nonlocal mode
        mode = "normal"
        for params, invocation in held:
            answer(params, invocation)
        held.clear()
        return GLib.SOURCE_CONTINUE

    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, release)

    def on_call(conn, sender, path, iface, method, params, invocation):
        if method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["body", "actions"],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("test-notifications", "noravel", "1", "1.2")))
        elif method == "CloseNotification":
            invocation.return_value(None)
        elif method == "Notify":
            record.data["calls"] += 1
            record.save()
            if mode in ("silent", "hold"):
                held.append((params, invocation))
                return
            if mode == "error":
                invocation.return_dbus_error("org.freedesktop.Notifications.Error.Refused", "refused by test")
                return
            answer(params, invocation)

    def on_test_call(conn, sender, path, iface, method, params, invocation):
        conn.emit_signal(None, PATH, NAME, "ActionInvoked", params)
        invocation.return_value(None)

    bus.register_object(PATH, Gio.DBusNodeInfo.new_for_xml(TEST_XML).interfaces[0], on_test_call, None, None)
    serve(bus, NAME, PATH, XML, record, on_call, None)


if __name__ == "__main__":
    main()
