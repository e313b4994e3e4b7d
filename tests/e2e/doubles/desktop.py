"""Starting the doubles and talking to the app's tray item the way a panel does.

The doubles run as their own processes (each with a GLib main loop) on the private session
bus; the test process only makes blocking calls, so it needs no loop of its own.
"""
from __future__ import annotations

import json
import signal
import subprocess
import sys
from pathlib import Path

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent))
import harness  # noqa: E402

ITEM_IFACE = "org.kde.StatusNotifierItem"
MENU_IFACE = "com.canonical.dbusmenu"


def assert_responsive(app: "harness.App"):
    """The main thread is free: a command answers and the window closes to hidden."""
    assert app.invoke("set_schedule", {"alarms": []}) == ("ok", 0)
    win = app.wait_visible()
    for attempt in range(2):
        subprocess.run(["wmctrl", "-i", "-c", hex(win.id)], check=True)
        try:
            app.wait_hidden(timeout=15)
            return
        except TimeoutError:
            # A busy window manager may drop a close request; a second one must work.
            if attempt:
                raise


class Double:
    """One double process with its JSON record."""

    def __init__(self, script: str, record: Path, mode: str = "normal", args: tuple[str, ...] = ()):
        self.record_path = record
        self.process = subprocess.Popen(["/usr/bin/python3",
                                         str(HERE / script), str(record), "--mode", mode, *args])
        harness.wait_for(lambda: self.record().get("owned"), timeout=10, what=f"{script} on the bus")

    def record(self) -> dict:
        try:
            return json.loads(self.record_path.read_text())
        except (OSError, ValueError):
            return {}

    def stop(self):
        # A double keeps nothing worth a clean shutdown.
        self.process.kill()
        self.process.wait()


class TrayHost(Double):
    def __init__(self, record: Path, mode: str = "normal"):
        super().__init__("status_notifier_watcher.py", record, mode)
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def wait_item(self, timeout: float = 15) -> "TrayItem":
        reg = harness.wait_for(lambda: self.record().get("registrations"), timeout=timeout,
                               what="a registered tray item")[-1]
        service = reg["service"]
        if service.startswith("/"):
            return TrayItem(self.bus, reg["sender"], service)
        return TrayItem(self.bus, service, "/StatusNotifierItem")

    def tooltips(self) -> list[str]:
        return [text for _sender, text in self.record().get("tooltips", [])]


class TrayItem:
    def __init__(self, bus, name: str, path: str):
        self.bus, self.name, self.path = bus, name, path

    def _call(self, path, iface, method, args, reply_type=None):
        return self.bus.call_sync(self.name, path, iface, method, args,
                                  GLib.VariantType(reply_type) if reply_type else None,
                                  Gio.DBusCallFlags.NONE, 5000, None)

    def prop(self, name: str):
        reply = self._call(self.path, "org.freedesktop.DBus.Properties", "Get",
                           GLib.Variant("(ss)", (ITEM_IFACE, name)), "(v)")
        return reply.unpack()[0]

    def call(self, method: str, *args: int):
        self._call(self.path, ITEM_IFACE, method, GLib.Variant("(ii)", args))

    def menu(self) -> list[dict]:
        """The top-level entries: [{"id", "type", "label", "enabled", "props"}] in order."""
        reply = self._call(self.prop("Menu"), MENU_IFACE, "GetLayout",
                           GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
        _revision, (_root_id, _root_props, children) = reply.unpack()
        entries = []
        for child_id, props, _grandchildren in children:
            entries.append({"id": child_id, "type": props.get("type", "standard"),
                            "label": props.get("label"), "enabled": props.get("enabled", True),
                            "props": props})
        return entries

    def click(self, label: str):
        entry = next(e for e in self.menu() if e["label"] == label)
        self._call(self.prop("Menu"), MENU_IFACE, "Event",
                   GLib.Variant("(isvu)", (entry["id"], "clicked", GLib.Variant("i", 0), 0)))


class NotificationServer(Double):
    def __init__(self, record: Path, mode: str = "normal"):
        super().__init__("notification_server.py", record, mode)
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def invoke_action(self, notification_id: int, key: str = "default"):
        """Clicks the notification (its default action) as the desktop would."""
        self.bus.call_sync("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                           "com.kelvadro.noravel.test.Notifications", "InvokeAction",
                           GLib.Variant("(us)", (notification_id, key)), None, Gio.DBusCallFlags.NONE, 5000, None)

    def release(self):
        """A server in hold mode answers what it held back, and from now on at once."""
        self.process.send_signal(signal.SIGUSR1)

    def notifications(self) -> list[dict]:
        return self.record().get("notifications", [])

    def wait_for_count(self, count: int, timeout: float = 10) -> list[tuple[str, str]]:
        """(title, body) of every notification so far, once there are at least `count`."""
        shown = harness.wait_for(lambda: len(self.notifications()) >= count and self.notifications(),
                                 timeout=timeout, what=f"{count} notifications")
        return [(n["summary"], n["body"]) for n in shown]
