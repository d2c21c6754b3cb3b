#!/usr/bin/python3
"""A GTK 4 entry in a window of its own, for nimbra-auto's IBus engine to type into: every change
of its text is written whole to the file named on the command line. It starts empty and focused.

Usage: auto_ibus_gtk4_field.py TEXT_FILE
"""
import os
import sys

import gi

gi.require_version("Gtk", "4.0")
from gi.repository import GLib, Gtk  # noqa: E402


def save(path, text):
    partial = path + ".new"
    with open(partial, "w", encoding="utf-8", newline="") as out:
        out.write(text)
    os.replace(partial, path)


def main():
    path = sys.argv[1]
    loop = GLib.MainLoop()
    window = Gtk.Window(title="nimbra-auto GTK 4 test field")
    window.set_default_size(600, 100)
    window.connect("close-request", lambda _: loop.quit())
    field = Gtk.Entry()
    field.connect("changed", lambda entry: save(path, entry.get_text()))
    save(path, "")
    window.set_child(field)
    window.present()
    field.grab_focus()
    loop.run()


if __name__ == "__main__":
    main()
