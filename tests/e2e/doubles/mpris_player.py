#!/usr/bin/python3
"""A desktop media player as MPRIS shows it: owns org.mpris.MediaPlayer2.NAME and answers
Play, Pause, PlayPause and Stop by changing its PlaybackStatus.

    mpris_player.py RECORD.json --mode Playing|Paused|Stopped --name NAME

--mode is the status it starts in.

The record: {"owned": bool, "status": str, "calls": [method, ...]}.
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

PATH = "/org/mpris/MediaPlayer2"
PLAYER_IFACE = "org.mpris.MediaPlayer2.Player"
ROOT_XML = """<node><interface name="org.mpris.MediaPlayer2">
  <method name="Raise"/><method name="Quit"/>
  <property name="Identity" type="s" access="read"/>
  <property name="CanQuit" type="b" access="read"/>
  <property name="CanRaise" type="b" access="read"/>
  <property name="HasTrackList" type="b" access="read"/>
  <property name="SupportedUriSchemes" type="as" access="read"/>
  <property name="SupportedMimeTypes" type="as" access="read"/>
</interface></node>"""
PLAYER_XML = """<node><interface name="org.mpris.MediaPlayer2.Player">
  <method name="Play"/><method name="Pause"/><method name="PlayPause"/><method name="Stop"/>
  <method name="Next"/><method name="Previous"/>
  <property name="PlaybackStatus" type="s" access="read"/>
  <property name="Metadata" type="a{sv}" access="read"/>
  <property name="CanPlay" type="b" access="read"/>
  <property name="CanPause" type="b" access="read"/>
  <property name="CanControl" type="b" access="read"/>
  <property name="CanGoNext" type="b" access="read"/>
  <property name="CanGoPrevious" type="b" access="read"/>
</interface></node>"""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("record")
    ap.add_argument("--name", required=True)
    ap.add_argument("--mode", choices=["Playing", "Paused", "Stopped"], required=True)
    opts = ap.parse_args()

    record = Record(opts.record, {"owned": False, "status": opts.mode, "calls": []})
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def set_status(status: str):
        record.data["status"] = status
        bus.emit_signal(None, PATH, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                        GLib.Variant("(sa{sv}as)", (PLAYER_IFACE, {"PlaybackStatus": GLib.Variant("s", status)}, [])))

    def on_call(conn, sender, path, iface, method, params, invocation):
        record.data["calls"].append(method)
        status = record.data["status"]
        if method == "Play":
            set_status("Playing")
        elif method == "Pause":
            if status == "Playing":
                set_status("Paused")
        elif method == "PlayPause":
            set_status("Paused" if status == "Playing" else "Playing")
        elif method == "Stop":
            set_status("Stopped")
        record.save()
        invocation.return_value(None)

    def on_get(conn, sender, path, iface, prop):
        values = {"PlaybackStatus": GLib.Variant("s", record.data["status"]),
                  "Metadata": GLib.Variant("a{sv}", {"xesam:title": GLib.Variant("s", opts.name)})}
        return values.get(prop, GLib.Variant("b", True))

    def on_root_get(conn, sender, path, iface, prop):
        if prop == "Identity":
            return GLib.Variant("s", opts.name)
        if prop in ("SupportedUriSchemes", "SupportedMimeTypes"):
            return GLib.Variant("as", [])
        return GLib.Variant("b", False)

    bus.register_object(PATH, Gio.DBusNodeInfo.new_for_xml(ROOT_XML).interfaces[0],
                        lambda *args: args[-1].return_value(None), on_root_get, None)
    serve(bus, f"org.mpris.MediaPlayer2.{opts.name}", PATH, PLAYER_XML, record, on_call, on_get)


if __name__ == "__main__":
    main()
