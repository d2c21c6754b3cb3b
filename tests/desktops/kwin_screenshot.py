#!/usr/bin/python3
"""Saves KWin's whole screen as a PNG through its ScreenShot2 D-Bus interface.

KWin answers only a program whose desktop entry names the interface in
X-KDE-DBUS-Restricted-Interfaces; kwin.sh writes one for this Python.
Usage: kwin_screenshot.py OUT.png
"""

import os
import subprocess
import sys

from gi.repository import Gio, GLib


def main():
    out = sys.argv[1]
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    read_end, write_end = os.pipe()
    fds = Gio.UnixFDList.new()
    index = fds.append(write_end)
    os.close(write_end)
    reply, _ = bus.call_with_unix_fd_list_sync(
        "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2",
        "CaptureActiveScreen",
        GLib.Variant("(a{sv}h)", ({"include-cursor": GLib.Variant("b", False)}, index)),
        GLib.VariantType("(a{sv})"), Gio.DBusCallFlags.NONE, 10000, fds, None)
    fds = None
    data = b""
    with os.fdopen(read_end, "rb") as pipe:
        data = pipe.read()
    meta = reply.unpack()[0]
    width, height, stride = meta["width"], meta["height"], meta["stride"]
    # QImage's 32-bit formats lie in memory as B, G, R, A on a little-endian machine; the rows may
    # be padded past width * 4.
    rows = b"".join(data[row * stride:row * stride + width * 4] for row in range(height))
    subprocess.run(["convert", "-size", f"{width}x{height}", "-depth", "8", "bgra:-", out],
                   input=rows, check=True)


if __name__ == "__main__":
    main()
