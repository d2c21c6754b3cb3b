#!/usr/bin/python3
"""A stand-in for the desktop's notification service (org.freedesktop.Notifications) on the
session bus: each notification's summary and body go to the file named, one line each
("SUMMARY: BODY"). It prints "ready" once it owns its name.

Usage: notify_service.py FILE
"""
import sys

from gi.repository import Gio, GLib

INTERFACE = """<node><interface name="org.freedesktop.Notifications">
<method name="Notify">
  <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
  <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
  <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
</method>
<method name="GetCapabilities"><arg type="as" direction="out"/></method>
</interface></node>"""

out = sys.argv[1]
shown = [0]


def called(_bus, _sender, _path, _interface, method, parameters, invocation):
    if method == "Notify":
        summary, body = parameters.unpack()[3:5]
        with open(out, "a", encoding="utf-8") as lines:
            lines.write(f"{summary}: {body}\n")
        shown[0] += 1
        invocation.return_value(GLib.Variant("(u)", (shown[0],)))
    else:
        invocation.return_value(GLib.Variant("(as)", (["body"],)))


def bus_acquired(bus, _name):
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    bus.register_object("/org/freedesktop/Notifications", node.interfaces[0], called, None, None)


def name_acquired(_bus, _name):
    print("ready", flush=True)


Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.Notifications",
                 Gio.BusNameOwnerFlags.NONE, bus_acquired, name_acquired, None)
GLib.MainLoop().run()
