#!/usr/bin/python3
"""A stand-in for a desktop panel that shows StatusNotifierItems, on the session bus.

  sni_panel.py watch FILE     be org.kde.StatusNotifierWatcher with a host registered, as KDE's,
                              Xfce's or waybar's panel is; each item registered is appended to
                              FILE as "SERVICE PATH"
  sni_panel.py tooltip ITEM   print the item's tooltip (title, then text)
  sni_panel.py icon ITEM OUT  write the item's largest IconPixmap to OUT as a PAM picture
  sni_panel.py menu ITEM      print the item's menu, one "ID LABEL ENABLED" line an entry, read
                              over com.canonical.dbusmenu as a panel reads it
  sni_panel.py click ITEM LABEL   send the entry with that label a click, as a panel does
ITEM is a line of the watch FILE."""

import sys

from gi.repository import Gio, GLib

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"

WATCHER_XML = """
<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
</interface></node>"""


def bus():
    return Gio.bus_get_sync(Gio.BusType.SESSION, None)


def watch(out):
    items = []
    connection = bus()

    def on_call(conn, sender, path, interface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            name = params.unpack()[0]
            # An item names its bus name, or only its object path (then the sender is its name).
            service, item_path = (sender, name) if name.startswith("/") else (name, "/StatusNotifierItem")
            items.append(service + item_path)
            with open(out, "a", encoding="utf-8") as file:
                file.write(f"{service} {item_path}\n")
            conn.emit_signal(None, path, interface, "StatusNotifierItemRegistered",
                             GLib.Variant("(s)", (service + item_path,)))
        invocation.return_value(None)

    def on_get(conn, sender, path, interface, name):
        return {
            "RegisteredStatusNotifierItems": GLib.Variant("as", items),
            "IsStatusNotifierHostRegistered": GLib.Variant("b", True),
            "ProtocolVersion": GLib.Variant("i", 0),
        }[name]

    info = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]
    connection.register_object("/StatusNotifierWatcher", info, on_call, on_get, None)
    Gio.bus_own_name_on_connection(connection, WATCHER, Gio.BusNameOwnerFlags.NONE, None, None)
    GLib.MainLoop().run()


def get(service, path, interface, name):
    reply = bus().call_sync(service, path, "org.freedesktop.DBus.Properties", "Get",
                            GLib.Variant("(ss)", (interface, name)), GLib.VariantType("(v)"),
                            Gio.DBusCallFlags.NONE, 2000, None)
    return reply.unpack()[0]


def menu_entries(service, item_path):
    menu_path = get(service, item_path, ITEM, "Menu")
    reply = bus().call_sync(service, menu_path, MENU, "GetLayout",
                            GLib.Variant("(iias)", (0, -1, [])), None,
                            Gio.DBusCallFlags.NONE, 2000, None)
    _, (_, _, children) = reply.unpack()
    entries = []
    for child in children:
        child_id, props, _ = child
        if props.get("type") == "separator":
            continue
        label = props.get("label", "").replace("_", "")
        entries.append((child_id, label, props.get("enabled", True)))
    return menu_path, entries


def main():
    command = sys.argv[1]
    if command == "watch":
        watch(sys.argv[2])
        return
    service, item_path = sys.argv[2].split()
    if command == "tooltip":
        _, _, title, text = get(service, item_path, ITEM, "ToolTip")
        print(title)
        print(text)
    elif command == "icon":
        pixmaps = get(service, item_path, ITEM, "IconPixmap")
        width, height, data = max(pixmaps, key=lambda p: p[0])
        pixels = bytes(data)
        rgba = bytearray()
        for i in range(0, len(pixels), 4):  # ARGB32 in network byte order
            a, r, g, b = pixels[i:i + 4]
            rgba += bytes((r, g, b, a))
        with open(sys.argv[3], "wb") as file:
            file.write(f"P7\nWIDTH {width}\nHEIGHT {height}\nDEPTH 4\nMAXVAL 255\n"
                       "TUPLTYPE RGB_ALPHA\nENDHDR\n".encode())
            file.write(rgba)
    elif command == "menu":
        for entry_id, label, enabled in menu_entries(service, item_path)[1]:
            print(entry_id, label, "enabled" if enabled else "disabled")
    elif command == "click":
        menu_path, entries = menu_entries(service, item_path)
        wanted = [entry_id for entry_id, label, _ in entries if label == sys.argv[3]]
        if not wanted:
            sys.exit(f"no menu entry {sys.argv[3]!r}")
        bus().call_sync(service, menu_path, MENU, "Event",
                        GLib.Variant("(isvu)", (wanted[0], "clicked", GLib.Variant("i", 0), 0)),
                        None, Gio.DBusCallFlags.NONE, 2000, None)


if __name__ == "__main__":
    main()
