#!/usr/bin/python3
"""nimbra-settings with Orca, by the keyboard alone: each tab and field reached with Alt and its
letter is read by its name, a layout with its state (chosen or not), a key field with the key
pressed there, and the chart by its counts.
Started by screen_reader.sh as the walk of nimbra-settings (see screen_reader_walk.py).

Usage: settings_reader_walk.py NIMBRA_SETTINGS WORK_DIR
"""

import screen_reader_walk as reader
from screen_reader_walk import step


def walk():
    step("settings: Alt+L reaches the layouts by their label", "alt+l", r"Layouts")
    step("settings: an arrow reads a layout with its state", "Down", r"not chosen")
    step("settings: Space chooses it", "space", r"space")
    step("settings: up to the layout before", "Up", r"not chosen")
    step("settings: and back, the layout chosen is read so", "Down", r"[^t] chosen")
    step("settings: Alt+K shows the keys", "alt+k", r"Keys|None")
    step("settings: Alt+U reaches the pause key by its name", "alt+u", r"Pause key")
    step("settings: the key pressed there is read as the new one", "F8", r"F8")
    step("settings: Tab leaves the field", "Tab", r"None")
    step("settings: Alt+W shows the learned words", "alt+w", r"Learned words")
    step("settings: the learned words are reached by their label", "alt+r", r"Words never repaired|Learned words")
    step("settings: Alt+A shows the activity, the chart read by its counts", "alt+a",
         r"Words each day.*Last 14 days: \d+ repaired")


if __name__ == "__main__":
    reader.run(r"NIMBRA Settings", walk)
