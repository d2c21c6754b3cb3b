#!/usr/bin/python3
"""A stand-in for the desktop's IBus panel (GNOME Shell's input source indicator): it writes the
symbol of the engine's "InputMode" property to the file named on the command line each time the
engine shows it, and on SIGUSR1 chooses the first entry of that property's menu, as a click in the
indicator's menu does.

Usage: ibus_panel.py SYMBOL_FILE
"""
import os
import signal
import sys

import gi

gi.require_version("IBus", "1.0")
from gi.repository import GLib, IBus  # noqa: E402


def save(path, text):
    partial = path + ".new"
    with open(partial, "w", encoding="utf-8") as out:
        out.write(text)
    os.replace(partial, path)


class Panel(IBus.PanelService):
    def __init__(self, bus, path):
        super().__init__(connection=bus.get_connection(), object_path=IBus.PATH_PANEL)
        self.path = path
        self.menu = None

    def show(self, prop):
        if prop.get_key() == "InputMode":
            self.menu = prop.get_sub_props()
            save(self.path, prop.get_symbol().get_text())

    def do_register_properties(self, props):
        i = 0
        while (prop := props.get(i)) is not None:
            self.show(prop)
            i += 1

    def do_update_property(self, prop):
        self.show(prop)

    def choose_first(self):
        if self.menu is not None:
            first = self.menu.get(0)
            self.property_activate(first.get_key(), IBus.PropState.CHECKED)
        return GLib.SOURCE_CONTINUE


def main():
    IBus.init()
    bus = IBus.Bus()
    if not bus.is_connected():
        sys.exit("ibus_panel.py: cannot reach ibus-daemon")
    panel = Panel(bus, sys.argv[1])
    bus.request_name(IBus.SERVICE_PANEL, IBus.BusNameFlag.REPLACE_EXISTING)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, panel.choose_first)
    loop = GLib.MainLoop()
    bus.connect("disconnected", lambda _: loop.quit())
    save(sys.argv[1] + ".ready", "")
    loop.run()


if __name__ == "__main__":
    main()
