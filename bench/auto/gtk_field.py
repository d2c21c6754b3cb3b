#!/usr/bin/python3
"""A GTK 3 text view in a window of its own, the field the benchmark types into. Each change of
its text is written to EVENTS_FILE as a JSON line {"t": CLOCK_MONOTONIC ns, "text": ...}; SIGUSR1
empties it (between two typed lines), written as {"t": ..., "text": "", "clear": true}.

A GTK 4 text view with --gtk4 (on GNOME, where GTK 3 and GTK 4 reach the input method through
the Shell each in its own way).

Usage: gtk_field.py [--gtk4] EVENTS_FILE
"""
import json
import signal
import sys
import time

import gi

GTK4 = sys.argv[1:2] == ["--gtk4"]
gi.require_version("Gtk", "4.0" if GTK4 else "3.0")
from gi.repository import GLib, Gtk  # noqa: E402


def main():
    events = open(sys.argv[-1], "w", encoding="utf-8", buffering=1)
    window = Gtk.Window(title="auto bench GTK field")
    window.set_default_size(900, 400)
    loop = GLib.MainLoop() if GTK4 else None
    if GTK4:
        window.connect("close-request", lambda _: loop.quit())
    else:
        window.connect("destroy", Gtk.main_quit)
    view = Gtk.TextView()
    view.set_wrap_mode(Gtk.WrapMode.WORD)
    buffer = view.get_buffer()
    clearing = []

    def write(text, **extra):
        events.write(json.dumps({"t": time.clock_gettime_ns(time.CLOCK_MONOTONIC), "text": text,
                                 **extra}, ensure_ascii=False) + "\n")

    def changed(buf):
        if not clearing:
            write(buf.get_text(buf.get_start_iter(), buf.get_end_iter(), True))

    def clear():
        clearing.append(True)
        buffer.set_text("")
        clearing.pop()
        write("", clear=True)
        return GLib.SOURCE_CONTINUE

    buffer.connect("changed", changed)
    GLib.unix_signal_add(GLib.PRIORITY_HIGH, signal.SIGUSR1, clear)
    if GTK4:
        window.set_child(view)
        window.present()
    else:
        window.add(view)
        window.show_all()

    def focus():
        window.present()
        view.grab_focus()
        write("", ready=True)
        return GLib.SOURCE_REMOVE

    GLib.idle_add(focus)
    if GTK4:
        loop.run()
    else:
        Gtk.main()


if __name__ == "__main__":
    main()
