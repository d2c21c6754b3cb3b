#!/usr/bin/python3
"""An IBus client of its own, over IBus's Python bindings: an input context with the engine nimbra,
(the engine chosen: ibus engine nimbra), which it hands key events in the numbering of its choice and whose text it keeps as a program's
field does (committed text inserted, the surrounding text erased as asked, and told back to the
engine after each key).

  ibus_client.py type OFFSET TEXT...
      types each TEXT into a field of its own, one after another, as the keys of the X server's
      keymap would (xmodmap -pke), each keycode handed as IBus numbers it (X's less 8) plus OFFSET
      (8: X's own, as IBus's Wayland bridge on KDE hands them, and then as the bridge does, each
      field's text told only once it changed and, before IBus 1.5.34, the deletions dropped: only
      forwarded BackSpace keys erase), the engine set to its first layout first; prints the
      fields' texts, joined by "|".
  ibus_client.py flood CHARACTERS ROUNDS
      offers a surrounding text of up to CHARACTERS characters, a new one each round, with a few
      keys typed after it, then types CHARACTERS / 20 keys without a word's end, as a hostile
      client may; prints nothing.
"""
import subprocess
import sys

import gi

gi.require_version("IBus", "1.0")
from gi.repository import GLib, IBus  # noqa: E402


def character_of(keyval):
    """The character a keyval types, "" for none (the bindings give a gunichar as a string)."""
    character = IBus.keyval_to_unicode(keyval)
    return "" if not character or character == "\0" else character


def x_keys():
    """The character each keysym of the X server's keymap gives: {character: (keycode, shift)}."""
    keys = {}
    listing = subprocess.run(["xmodmap", "-pke"], capture_output=True, text=True, check=True)
    for line in listing.stdout.splitlines():
        head, _, syms = line.partition("=")
        keycode = int(head.split()[1])
        for level, name in enumerate(syms.split()[:2]):
            keyval = IBus.keyval_from_name(name)
            character = character_of(keyval)
            if character and character not in keys:
                keys[character] = (keycode, level == 1, keyval)
    return keys


class Field:
    def __init__(self, bus):
        self.text = ""
        self.context = bus.create_input_context("nimbra-e2e")
        self.context.set_capabilities(IBus.Capabilite.FOCUS | IBus.Capabilite.SURROUNDING_TEXT)
        self.context.connect("commit-text", self.commit)
        self.context.connect("delete-surrounding-text", self.delete)
        self.context.connect("forward-key-event", self.forwarded)
        # X's numbering is IBus's Wayland bridge's, which before 1.5.34 drops every deletion and
        # tells the engine a field's text only once it has changed.
        self.drops_deletions = False
        self.tells_changes_only = False
        self.told_text = None
        self.context.focus_in()
        self.settle()

    def commit(self, _context, text):
        self.text += text.get_text()

    def forwarded(self, _context, keyval, _keycode, state):
        """A key the engine sends back, as the program gets it: BackSpace erases."""
        if keyval == IBus.KEY_BackSpace and not state & IBus.ModifierType.RELEASE_MASK:
            self.text = self.text[:-1]
            self.tell_text()

    def delete(self, _context, offset, count):
        if self.drops_deletions:
            return
        if offset < 0:
            self.text = self.text[: len(self.text) + offset] + self.text[len(self.text) + offset + count:]

    def settle(self, rounds=20):
        """Runs the loop until the engine's signals have come."""
        context = GLib.MainContext.default()
        for _ in range(rounds):
            while context.iteration(False):
                pass
            GLib.usleep(2000)

    def tell_text(self):
        if self.told_text == self.text:
            return
        if self.tells_changes_only:
            self.told_text = self.text
        self.context.set_surrounding_text(IBus.Text.new_from_string(self.text), len(self.text),
                                          len(self.text))

    def key(self, keyval, keycode, shift, settle=20):
        state = IBus.ModifierType.SHIFT_MASK if shift else 0
        if not self.context.process_key_event(keyval, keycode, state):
            self.text += character_of(keyval)  # as the program would
        self.context.process_key_event(keyval, keycode, state | IBus.ModifierType.RELEASE_MASK)
        self.settle(settle)
        self.tell_text()


def main():
    IBus.init()
    bus = IBus.Bus()
    if not bus.is_connected():
        sys.exit("ibus_client.py: cannot reach ibus-daemon")
    if sys.argv[1] == "type":
        offset = int(sys.argv[2])
        version = (IBus.MAJOR_VERSION, IBus.MINOR_VERSION, IBus.MICRO_VERSION)
        keys = x_keys()
        texts = []
        for text in sys.argv[3:]:
            field = Field(bus)
            field.drops_deletions = offset == 8 and version < (1, 5, 34)
            # The bridge makes an input context for each field it comes to.
            if offset == 8:
                field.tells_changes_only = True
                field.told_text = ""
            field.tell_text()
            field.key(IBus.KEY_ISO_First_Group, 0, False)
            for character in text:
                keycode, shift, keyval = keys[character]
                field.key(keyval, keycode - 8 + offset, shift)
            field.settle()
            field.context.focus_out()
            field.settle()
            texts.append(field.text)
        print("|".join(texts), end="")
    else:
        field = Field(bus)
        size, rounds = int(sys.argv[2]), int(sys.argv[3])
        keys = x_keys()
        for round_ in range(rounds):
            # Sizes and alphabets that vary, so that no buffer of one round fits the next, and
            # the cursor now at the end, now in the middle.
            length = size // (1 + round_ % 3)
            letter = chr((0x430 if round_ % 2 else 0x61) + round_ % 26)
            field.text = letter * length
            cursor = length if round_ % 4 else length // 2
            field.context.set_surrounding_text(IBus.Text.new_from_string(field.text), cursor,
                                               cursor)
            for character in "ghbdsn ":
                keycode, shift, keyval = keys[character]
                field.key(keyval, keycode - 8, shift, settle=1)
        # Then keys without end, no word ending among them, in a field of its text alone.
        field.text = ""
        field.tell_text()
        keycode, shift, keyval = keys["f"]
        for _ in range(size // 20):
            if not field.context.process_key_event(keyval, keycode - 8, 0):
                field.text += "f"
            field.context.process_key_event(keyval, keycode - 8, IBus.ModifierType.RELEASE_MASK)
        field.settle()

if __name__ == "__main__":
    main()
