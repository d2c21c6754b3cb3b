#!/usr/bin/python3
"""A stand-in for the desktop's IBus panel (GNOME Shell's input source indicator): it writes the
symbol of the engine's "InputMode" property to the file named on the command line each time the
engine shows it, and the labels of the menu's entries it holds checked to that file's name with
".menu" added. On SIGUSR1 it chooses the first entry of that property's menu, on SIGUSR2 the
second, as a click in the indicator's menu does.

As GNOME Shell does, it keeps its own copy of the menu's entries from their registration, updates
an entry's state only from an update of that entry itself (looked up by its key: an update of the
menu carries no states of its entries) or from a click on it, and ignores a click on an entry it
holds checked.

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


def entries(props):
    i = 0
    while (prop := props.get(i)) is not None:
        yield prop
        i += 1


class Panel(IBus.PanelService):
    def __init__(self, bus, path):
        super().__init__(connection=bus.get_connection(), object_path=IBus.PATH_PANEL)
        self.path = path
        self.menu = []  # [key, label, state] of each entry, in order
        self.symbol = ""

    def save_all(self):
        save(self.path + ".menu",
             " ".join(label for _, label, state in self.menu if state == IBus.PropState.CHECKED))
        save(self.path, self.symbol)

    def do_register_properties(self, props):
        for prop in entries(props):
            if prop.get_key() == "InputMode":
                self.symbol = prop.get_symbol().get_text()
                self.menu = [[each.get_key(), each.get_label().get_text(), each.get_state()]
                             for each in entries(prop.get_sub_props())]
        self.save_all()

    def do_update_property(self, prop):
        if prop.get_key() == "InputMode":
            self.symbol = prop.get_symbol().get_text()
        for entry in self.menu:
            if entry[0] == prop.get_key():
                entry[2] = prop.get_state()
        self.save_all()

    def choose(self, index):
        if index < len(self.menu) and self.menu[index][2] != IBus.PropState.CHECKED:
            # the radio entry clicked is checked in the copy at once, the others not
            for i, entry in enumerate(self.menu):
                entry[2] = IBus.PropState.CHECKED if i == index else IBus.PropState.UNCHECKED
            self.save_all()
            self.property_activate(self.menu[index][0], IBus.PropState.CHECKED)
        return GLib.SOURCE_CONTINUE


def main():
    IBus.init()
    bus = IBus.Bus()
    if not bus.is_connected():
        sys.exit("ibus_panel.py: cannot reach ibus-daemon")
    panel = Panel(bus, sys.argv[1])
    bus.request_name(IBus.SERVICE_PANEL, IBus.BusNameFlag.REPLACE_EXISTING)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, panel.choose, 0)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR2, panel.choose, 1)
    loop = GLib.MainLoop()
    bus.connect("disconnected", lambda _: loop.quit())
    save(sys.argv[1] + ".ready", "")
    loop.run()


if __name__ == "__main__":
    main()
