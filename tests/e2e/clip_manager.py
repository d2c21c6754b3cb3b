#!/usr/bin/python3
"""A clipboard manager in miniature: the moment another program takes the clipboard it reads the
text and takes the clipboard itself with its copy, as clipboard history programs do. With
--honour-secrets it leaves a clipboard marked as a password (x-kde-passwordManagerHint) alone.
It prints each text it took, one line each (as Python writes it), and "ready" once it watches.

Usage: clip_manager.py [--honour-secrets]
"""
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

honour_secrets = "--honour-secrets" in sys.argv[1:]
clipboard = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)
own_changes = [0]  # owner changes of our own making still to come


def changed(board, _event):
    if own_changes[0] > 0:
        own_changes[0] -= 1
        return
    if honour_secrets:
        found, targets = board.wait_for_targets()
        if not found:
            return
        if any(t.name() == "x-kde-passwordManagerHint" for t in targets):
            print("left a secret alone", flush=True)
            return
    # At once, without asking what it holds: the quicker, the likelier it takes the clipboard
    # before the window pastes.
    text = board.wait_for_text()
    if text is None:
        return
    own_changes[0] += 1
    board.set_text(text, -1)
    print(repr(text), flush=True)


clipboard.connect("owner-change", changed)
print("ready", flush=True)
Gtk.main()
