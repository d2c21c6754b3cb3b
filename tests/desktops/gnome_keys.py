#!/usr/bin/python3
"""Physical keys, screenshots and the Shell's state on a headless GNOME Shell, over the session bus.

Keys go through Mutter's remote desktop (org.gnome.Mutter.RemoteDesktop, NotifyKeyboardKeycode),
with a second session held so that the seat keeps its keyboard between two steps; each key is the
keycode the Shell's own keymap gives its keysym (GDK reads that keymap from the compositor), as a
user's keyboard sends it. Screenshots come from the Shell's Screenshot API, which answers only
the names it trusts: this process owns org.gnome.Screenshot for that.

Steps on standard input, one a line, each answered "done" or "failed: WHY":
  type:TEXT     the keys of TEXT's characters on the keymap's first group (with Shift when needed)
  key:A+B+...   a chord of keysym names held together ("shift+Pause", "ctrl+a", "BackSpace")
  sleep:MS      a pause
  shot:FILE     a screenshot of the whole screen into FILE (a full path)
  eval:JS       JavaScript run in the Shell (its unsafe mode on); the answer is "done RESULT"
"""

import sys
import time

import gi

gi.require_version("Gdk", "4.0")
gi.require_version("Gtk", "4.0")
from gi.repository import Gdk, Gio, GLib, Gtk  # noqa: E402

RD_BUS = "org.gnome.Mutter.RemoteDesktop"
RD_PATH = "/org/gnome/Mutter/RemoteDesktop"
X_TO_EVDEV = 8
KEY_DELAY_S = 0.012


class RemoteKeyboard:
    """A started remote-desktop session, and a second one held beside it."""

    def __init__(self, bus):
        self.bus = bus
        self.sessions = [self._start() for _ in range(2)]
        self.session = self.sessions[0]

    def _call(self, path, interface, method, args=None, reply=None):
        return self.bus.call_sync(RD_BUS, path, interface, method, args,
                                  GLib.VariantType(reply) if reply else None,
                                  Gio.DBusCallFlags.NONE, 5000, None)

    def _start(self):
        path = self._call(RD_PATH, RD_BUS, "CreateSession", None, "(o)").unpack()[0]
        self._call(path, RD_BUS + ".Session", "Start")
        return path

    def key(self, x_keycode, pressed):
        self._call(self.session, RD_BUS + ".Session", "NotifyKeyboardKeycode",
                   GLib.Variant("(ub)", (x_keycode - X_TO_EVDEV, pressed)))

    def close(self):
        for path in self.sessions:
            try:
                self._call(path, RD_BUS + ".Session", "Stop")
            except GLib.Error:
                pass


class Keymap:
    """The keycode and level of each keysym on the compositor's keymap, first group."""

    def __init__(self):
        Gtk.init()
        self.display = Gdk.Display.get_default()
        if self.display is None:
            raise RuntimeError("no Wayland display")

    def key_of(self, keyval):
        found, keys = self.display.map_keyval(keyval)
        keys = sorted((k for k in keys if k.group == 0), key=lambda k: (k.level, k.keycode))
        if not found or not keys:
            raise ValueError(f"no key gives {Gdk.keyval_name(keyval)}")
        return keys[0].keycode, keys[0].level == 1

    def keycode(self, name):
        keyval = Gdk.keyval_from_name(name)
        if keyval in (0, 0xFFFFFF):
            keyval = Gdk.keyval_from_name(name.capitalize())
        if name.lower() in ("shift", "ctrl", "control", "alt", "super"):
            keyval = Gdk.keyval_from_name({"shift": "Shift_L", "ctrl": "Control_L",
                                           "control": "Control_L", "alt": "Alt_L",
                                           "super": "Super_L"}[name.lower()])
        if keyval in (0, 0xFFFFFF):
            raise ValueError(f"no keysym {name}")
        return self.key_of(keyval)[0]


class Shell:
    def __init__(self):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.keyboard = RemoteKeyboard(self.bus)
        self.keymap = Keymap()
        self.shift = self.keymap.keycode("Shift_L")
        Gio.bus_own_name_on_connection(self.bus, "org.gnome.Screenshot",
                                       Gio.BusNameOwnerFlags.NONE, None, None)
        # The seat's keyboard, and so the keymap GDK reads, comes once a session has started.
        self._spin(1.0)

    @staticmethod
    def _spin(seconds):
        context = GLib.MainContext.default()
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            context.iteration(False)
            time.sleep(0.005)

    def press(self, codes):
        for code in codes:
            self.keyboard.key(code, True)
            time.sleep(KEY_DELAY_S)
        for code in reversed(codes):
            self.keyboard.key(code, False)
            time.sleep(KEY_DELAY_S)

    def type_text(self, text):
        for char in text:
            code, shifted = self.keymap.key_of(Gdk.unicode_to_keyval(ord(char)))
            self.press([self.shift, code] if shifted else [code])

    def chord(self, names):
        self.press([self.keymap.keycode(name) for name in names.split("+")])

    def screenshot(self, path):
        ok, _ = self.bus.call_sync("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                                   "org.gnome.Shell.Screenshot", "Screenshot",
                                   GLib.Variant("(bbs)", (False, False, path)),
                                   GLib.VariantType("(bs)"), Gio.DBusCallFlags.NONE, 10000,
                                   None).unpack()
        if not ok:
            raise RuntimeError("the Shell took no screenshot")

    def eval(self, script):
        ok, result = self.bus.call_sync("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell",
                                        "Eval", GLib.Variant("(s)", (script,)),
                                        GLib.VariantType("(bs)"), Gio.DBusCallFlags.NONE, 10000,
                                        None).unpack()
        if not ok:
            raise RuntimeError(f"Eval: {result}")
        return result

    def step(self, step):
        kind, _, arg = step.partition(":")
        if kind == "type":
            self.type_text(arg)
        elif kind == "key":
            self.chord(arg)
        elif kind == "sleep":
            time.sleep(int(arg) / 1000)
        elif kind == "shot":
            self.screenshot(arg)
        elif kind == "eval":
            return self.eval(arg)
        else:
            raise ValueError(f"no such step {step!r}")
        return None


def main():
    shell = Shell()
    try:
        for line in sys.stdin:
            try:
                result = shell.step(line.rstrip("\n"))
                print("done" if result is None else f"done {result}", flush=True)
            except (GLib.Error, RuntimeError, ValueError) as error:
                print(f"failed: {error}".replace("\n", " "), flush=True)
    finally:
        shell.keyboard.close()


if __name__ == "__main__":
    main()
