#!/usr/bin/python3
"""A GTK 3 text field in a window of its own, for nimbra-fix to work on from outside: a one-line
entry or a text view (or a GTK 4 entry or text view, for the input method's tests). Every change of its text is written whole to the file named on the command
line. It starts with the text of the second file, the cursor at its end. A "gtk4-password" is
GTK 4's own password entry, which tells the input method its purpose as GNOME's programs do.

A "wrap" view breaks long lines at the window's edge, as chat and mail programs do. A "password"
entry hides its text, which tells input methods its purpose is a password. An "atk-password" entry shows its text and tells an input
method no purpose; sent SIGUSR1, it becomes a password text on the accessibility bus: what GNOME
Shell's input method makes of a GTK 3 entry that hides its text, where only that bus tells it is
a password.

Usage: fix_gtk_field.py entry|password|atk-password|view|wrap|gtk4-entry|gtk4-password|gtk4-view
       TEXT_FILE START_TEXT_FILE
"""
import os
import signal
import sys

import gi

# One GTK a process: the version is chosen before it is loaded.
GTK4 = len(sys.argv) > 1 and sys.argv[1] in ("gtk4-entry", "gtk4-password", "gtk4-view")
gi.require_version("Gtk", "4.0" if GTK4 else "3.0")
from gi.repository import GLib, Gtk  # noqa: E402


def save(path, text):
    partial = path + ".new"
    with open(partial, "w", encoding="utf-8", newline="") as out:
        out.write(text)
    os.replace(partial, path)


def run_gtk4(kind, path, start_text):
    loop = GLib.MainLoop()
    window = Gtk.Window(title="nimbra GTK 4 test field")
    window.set_default_size(600, 100)
    window.connect("close-request", lambda _: loop.quit())
    if kind == "gtk4-view":
        field = Gtk.TextView()
        buffer = field.get_buffer()
        buffer.set_text(start_text)

        def text_of(buf):
            return buf.get_text(buf.get_start_iter(), buf.get_end_iter(), True)

        buffer.connect("changed", lambda buf: save(path, text_of(buf)))
        save(path, text_of(buffer))
    else:
        field = Gtk.PasswordEntry() if kind == "gtk4-password" else Gtk.Entry()
        field.set_text(start_text)
        field.connect("changed", lambda entry: save(path, entry.get_text()))
        save(path, field.get_text())
    window.set_child(field)
    window.present()
    field.grab_focus()
    if kind == "gtk4-view":
        buffer.place_cursor(buffer.get_end_iter())
    else:
        field.set_position(-1)
    loop.run()


def become_password(field):
    """The entry a password text on the accessibility bus from now on, focused anew so that
    the bus tells of it (set before, its window would give it its role back)."""
    gi.require_version("Atk", "1.0")
    from gi.repository import Atk  # noqa: E402

    field.get_accessible().set_role(Atk.Role.PASSWORD_TEXT)
    field.get_toplevel().set_focus(None)

    def focus_again():
        field.grab_focus_without_selecting()
        field.set_position(-1)
        return False

    GLib.idle_add(focus_again)
    return True


def main():
    kind, path, start_path = sys.argv[1:4]
    with open(start_path, encoding="utf-8", newline="") as start:
        start_text = start.read()
    if GTK4:
        run_gtk4(kind, path, start_text)
        return
    window = Gtk.Window(title="nimbra-fix GTK test field")
    window.set_default_size(600, 300)
    window.connect("destroy", Gtk.main_quit)
    if kind in ("entry", "password", "atk-password"):
        field = Gtk.Entry()
        field.set_visibility(kind != "password")

        field.set_text(start_text)
        field.connect("changed", lambda entry: save(path, entry.get_text()))
        save(path, field.get_text())

        def cursor_to_end():
            field.grab_focus_without_selecting()
            field.set_position(-1)
            return False
    else:
        field = Gtk.TextView()
        if kind == "wrap":
            field.set_wrap_mode(Gtk.WrapMode.WORD)
        buffer = field.get_buffer()
        buffer.set_text(start_text)

        def text_of(buf):
            return buf.get_text(buf.get_start_iter(), buf.get_end_iter(), True)

        buffer.connect("changed", lambda buf: save(path, text_of(buf)))
        save(path, text_of(buffer))

        def cursor_to_end():
            field.grab_focus()
            buffer.place_cursor(buffer.get_end_iter())
            return False
    window.add(field)
    window.show_all()
    if kind == "atk-password":
        GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, become_password, field)
    GLib.idle_add(cursor_to_end)
    Gtk.main()


if __name__ == "__main__":
    main()
