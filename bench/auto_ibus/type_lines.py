#!/usr/bin/python3
"""Types lines into a GTK 3 text view through the IBus engine, as physical keys at a typist's pace,
and prints the engine's CPU time per 1,000 keys. Run by cpu_per_keys.sh, inside the session it
makes.

  type_lines.py CORPUS_DIR LINES DELAY_MS ENGINE_PID

Half the lines are English, half Ukrainian typed with the us layout on (garbled: the keys of the
Ukrainian text, found on the X server's us,ua keymap, give Latin letters), so that the engine
repairs a word at about every other word's end.
"""
import os
import subprocess
import sys
import time


def ticks(pid):
    """utime + stime of the process, in clock ticks."""
    with open(f"/proc/{pid}/stat", encoding="ascii") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def keymap():
    """{character: (keycode, shift)} for the first layout's keys and the second's."""
    us, ua = {}, {}
    listing = subprocess.run(["xmodmap", "-pke"], capture_output=True, text=True, check=True)
    for line in listing.stdout.splitlines():
        head, _, syms = line.partition("=")
        keycode = int(head.split()[1])
        names = syms.split()
        for table, levels in ((us, names[0:2]), (ua, names[2:4])):
            for level, name in enumerate(levels):
                character = keysym_character(name)
                if character and character not in table:
                    table[character] = (keycode, level == 1)
    return us, ua


def keysym_character(name):
    if len(name) == 1:
        return name
    if name.startswith("U") and len(name) == 5:
        return chr(int(name[1:], 16))
    named = {"space": " ", "comma": ",", "period": ".", "minus": "-", "apostrophe": "'",
             "Cyrillic_io": "ё"}
    if name in named:
        return named[name]
    if name.startswith("Cyrillic_") or name.startswith("Ukrainian_"):
        from gi.repository import Gdk  # only for the names xmodmap gives Cyrillic keysyms
        return chr(Gdk.keyval_to_unicode(Gdk.keyval_from_name(name)) or 0) or None
    return None


def lines_of(corpus, count):
    """Alternately an English and a Ukrainian line, each of the keys both layouts have."""
    with open(os.path.join(corpus, "en.txt"), encoding="utf-8") as en, \
            open(os.path.join(corpus, "uk.txt"), encoding="utf-8") as uk:
        pairs = zip(en.read().splitlines(), uk.read().splitlines())
        chosen = []
        for pair in pairs:
            chosen.extend(pair)
            if len(chosen) >= count:
                break
    return chosen[:count]


def main():
    import gi
    gi.require_version("Gdk", "3.0")
    corpus, count, delay, pid = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    us, ua = keymap()
    keys = []
    for line in lines_of(corpus, count):
        line_keys = [us.get(c) or ua.get(c) or ua.get(c.lower()) for c in line]
        keys.extend(k for k in line_keys if k is not None)
        keys.append(us["\n"] if "\n" in us else (36, False))  # Return
    # One xdotool per line's keys would lose the pace: all of them, each its keycode, at the delay.
    start = ticks(pid)
    began = time.monotonic()
    words = [f"{'shift+' if shift else ''}{keycode}" for keycode, shift in keys]
    for at in range(0, len(words), 200):
        subprocess.run(["xdotool", "key", "--delay", str(delay)] + words[at:at + 200], check=True)
    time.sleep(1)
    typed = ticks(pid) - start
    hertz = os.sysconf("SC_CLK_TCK")
    seconds = typed / hertz
    print(f"keys {len(keys)}  typing {time.monotonic() - began:.1f} s  engine CPU {seconds:.2f} s"
          f"  per 1,000 keys {1000 * seconds / len(keys):.3f} s")


if __name__ == "__main__":
    main()
