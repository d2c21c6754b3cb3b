#!/usr/bin/python3
"""A walk through the window with Orca, by the keyboard alone, checking what reached the synthesiser.

Started by screen_reader.sh inside a private D-Bus session and X server, with speech-dispatcher
configured to write each utterance as a line of WORK_DIR/spoken.txt, and the accessibility bus up
on the session bus. Starts speech-dispatcher, the program and Orca, then presses keys with xdotool
as a blind user would. Each step waits until what it must hear has been said (a loose pattern,
so that wording may change) and fails when it is not said in time; nothing waits for a fixed time.
What must not be said is looked for once a later step has been heard, in the synthesiser's file
and in Orca's own record of what it sent (its debug log's SPEECH OUTPUT lines, as far as Orca has
written them out).

Usage: screen_reader_walk.py NIMBRA_BINARY WORK_DIR
Another program's walk imports this and calls run() with its own first words and steps.
"""

import os
import re
import subprocess
import sys
import time

NIMBRA, WORK = os.path.abspath(sys.argv[1]), sys.argv[2]
SPOKEN = os.path.join(WORK, "spoken.txt")
ORCA_LOG = os.path.join(WORK, "orca-debug.txt")
# A loaded machine may take seconds for one key: Orca answers every key the program hears first.
# Slower builds scale it (see lib.sh).
PATIENCE = 60 * float(os.environ.get("NIMBRA_TEST_TIME_SCALE", "1"))

passed = 0
failed = 0
processes = []


def report_and_exit():
    print(f"screen_reader: {passed} passed, {failed} failed")
    sys.exit(0 if failed == 0 else 1)


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def orca_said(since=0):
    """What Orca sent to speech since the debug log's offset `since`, one utterance a line."""
    return "\n".join(re.findall(r"SPEECH OUTPUT: '(.*?)' ?\{", read(ORCA_LOG)[since:]))


class Mark:
    """Where the synthesiser's file and Orca's log stood before a step."""

    def __init__(self):
        self.spoken = len(read(SPOKEN))
        self.orca = len(read(ORCA_LOG))

    def heard(self):
        return read(SPOKEN)[self.spoken:]

    def orca_said(self):
        return orca_said(self.orca)


def result(name, ok, detail=""):
    global passed, failed
    if ok:
        print(f"PASS  {name}")
        passed += 1
    else:
        print(f"FAIL  {name}{': ' + detail if detail else ''}")
        failed += 1


def wait_until(condition, seconds=PATIENCE):
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            return None
        time.sleep(0.05)


def keys(*names):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *names], check=True)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "40", text], check=True)


def step(name, action, pattern):
    """Does `action` (key names, or a callable), then waits until the synthesiser has said
    something matching `pattern` (case-insensitive, across lines). Hands back the mark before the
    action, for checks of what else was said."""
    mark = Mark()
    if callable(action):
        action()
    else:
        keys(*action.split())
    regex = re.compile(pattern, re.IGNORECASE | re.DOTALL)
    heard = wait_until(lambda: regex.search(mark.heard()))
    result(name, heard is not None,
           f"expected /{pattern}/, the synthesiser got {mark.heard()!r}, "
           f"Orca sent {mark.orca_said()!r}")
    return mark


def never_said(name, mark, pattern):
    """Called once a later step has been heard: nothing matching `pattern` was said since `mark`,
    in the synthesiser's file or in as much of Orca's log as Orca has written out (it writes in
    bursts, and keeps there what a later key cut short in the synthesiser)."""
    said = mark.heard() + "\n" + mark.orca_said()
    found = re.search(pattern, said, re.IGNORECASE)
    result(name, found is None, f"said {found.group(0)!r} in {said!r}" if found else "")


def flat_review(name, wanted):
    """Reads the window line by line with Orca's flat review (Orca+KP_Home, then KP_Page_Up until
    the bottom), and checks that every text in `wanted` was read."""
    mark = Mark()
    keys("Insert+KP_Home")
    wait_until(lambda: mark.heard().strip())
    for _ in range(12):
        if all(text.lower() in mark.heard().lower() for text in wanted):
            break
        before = Mark()
        keys("KP_Page_Up")
        if not wait_until(lambda: before.heard().strip() or "bottom" in before.orca_said().lower(),
                          seconds=20):
            break
        if "bottom" in before.orca_said().lower():
            break
    missing = [text for text in wanted if text.lower() not in mark.heard().lower()]
    result(name, not missing, f"not read: {missing}; flat review read {mark.heard()!r}")


def start(command, log, env=None):
    process = subprocess.Popen(command, stdout=open(os.path.join(WORK, log), "w"),
                               stderr=subprocess.STDOUT, env=env)
    processes.append(process)
    return process


def window_of(pid):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                           capture_output=True, text=True).stdout.split()
    return found[0] if found else None


def main(first_heard=r"text to convert", steps=None):
    """Starts speech-dispatcher, the program and Orca, waits until Orca says `first_heard`, then
    walks `steps` (the window's own walk when none is given)."""
    start(["speech-dispatcher", "-s", "-t", "0"], "speech-dispatcher.log")
    socket = os.path.join(os.environ["XDG_RUNTIME_DIR"], "speech-dispatcher", "speechd.sock")
    if not wait_until(lambda: os.path.exists(socket), seconds=30):
        result("speech-dispatcher starts", False, read(os.path.join(WORK, "speech-dispatcher.log")))
        report_and_exit()

    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    env.pop("QT_QPA_PLATFORM", None)
    program = start([NIMBRA], "nimbra.log", env)
    window = wait_until(lambda: program.poll() is None and window_of(program.pid))
    if not window:
        result("the window shows", False, read(os.path.join(WORK, "nimbra.log")))
        report_and_exit()
    # The X server runs without a window manager: the window is given the focus as one would.
    subprocess.run(["xdotool", "windowfocus", window], check=True)

    # Orca reads the focused field once it has started.
    step("Orca starts and reads the window", lambda: start(
        ["orca", "--debug-file=" + ORCA_LOG], "orca.log"), first_heard)

    (steps or walk)()

    # Cross-checks that count, not fail: the lines Qt printed while Orca was slow to answer keys,
    # and text positions Qt asked for beyond a text's end.
    log = read(os.path.join(WORK, "nimbra.log"))
    print(f"INFO  Qt's key events Orca did not answer in 100 ms: {log.count('keyEventError')}")
    print(f"INFO  QTextCursor positions out of range: {log.count('out of range')}")
    result("the program is still running", program.poll() is None)


def walk():
    # ---- VARNOLITE: the field focused at start follows its cursor.
    step("converter: typing in the first field is echoed", lambda: type_text("ab"), r"b\s*$")
    step("converter: an arrow key reads the character it passes", "Left", r"^\s*b\b")

    # ---- the result is said after CONVERT, and the focus stays where it was.
    step("converter: Tab reaches CONVERT", "End BackSpace BackSpace Tab", r"CONVERT.*push button")
    step("converter: back in the source field", "shift+Tab", r"Text to convert")
    step("converter: typing is echoed", lambda: type_text("ghbdsn"), r"n\s*$")
    step("converter: Ctrl+Enter says the result", "ctrl+Return", r"привіт")
    step("converter: the focus stayed in the source field", "Tab", r"CONVERT.*push button")

    # A selection in the result field, which then loses the focus: CONVERT replaces the text and
    # says the result, and nothing about the selection.
    step("converter: the result field reads the result", "Tab", r"Converted text.*привіт")
    step("converter: select the result", "ctrl+a", r"select")
    step("converter: back on CONVERT", "shift+Tab", r"CONVERT.*push button")
    convert = step("converter: Space on CONVERT says the result", "space", r"привіт")
    step("converter: on to the result field", "Tab", r"Converted text")
    never_said("converter: no word of the result field's lost selection", convert, r"unselected")

    # ---- the swap button says the new direction.
    step("converter: the swap button tells the direction", "Tab",
         r"Swap direction.*push button.*English layout")
    step("converter: swapping says the new direction", "space", r"Ukrainian layout")

    # ---- SORVANDINE: the switch says the screen's name; flat review reads the shown screen.
    step("converter: on to GO TO", "Tab", r"Go to SORVANDINE")
    step("explainer: GO TO says where the focus went", "space", r"SORVANDINE.*Text to explain")
    flat_review("explainer: flat review reads the shown screen",
                ["SORVANDINE", "LANG: UA", "RULE: OFFICIAL 2025", "Text to explain"])

    # ---- settings: options come with their set and their place in it.
    step("explainer: Tab leaves flat review for CONVERT", "Tab", r"CONVERT.*push button")
    step("explainer: on to the result", "Tab", r"Explained text")
    step("explainer: on to the settings button", "Tab", r"Settings.*push button")
    step("settings: the switch says the screen, the set and the option", "space",
         r"SETTINGS.*EXPLANATION LANGUAGE.*\bUA\b.*selected.*1 of 3")
    step("settings: an arrow key chooses the next option, read with its place", "Right",
         r"RUS.*selected.*2 of 3")
    step("settings: Tab reads the next option", "Tab", r"ENG.*not selected.*3 of 3")
    step("settings: the next set is read with its name", "Tab",
         r"EXPLANATION RULE.*OFFICIAL.*1 of 2")
    step("settings: on to CUSTOM", "Tab", r"CUSTOM.*2 of 2")
    step("settings: CUSTOM is chosen", "space", r"selected")

    # ---- every rule field is read on its first visit, by its name and without its hint.
    first = None
    for row in range(1, 6):
        for side in ("from", "to"):
            mark = step(f"settings: the first Tab into «Rule {row}: {side}» reads it", "Tab",
                        rf"Rule {row}: {side}\b.*text")
            first = first or mark
    step("settings: Tab reaches SAVE & QUIT", "Tab", r"SAVE & QUIT|SAVE and QUIT")
    never_said("settings: the rule fields' hints are not read", first, r"\.\.\.|…|dot dot dot")

    # Back to the first row, one field at a time (a key pressed before the last was read would cut
    # that reading short), and a rule typed into it.
    fields = [(row, side) for row in range(1, 6) for side in ("from", "to")]
    for row, side in reversed(fields):
        step(f"settings: Shift+Tab reads «Rule {row}: {side}»", "shift+Tab", rf"Rule {row}: {side}\b")
    step("settings: type the rule's text", lambda: type_text("ok"), r"k\s*$")
    step("settings: on to its replacement", "Tab", r"Rule 1: to")
    step("settings: type the replacement", lambda: type_text("fine"), r"e\s*$")
    for row, side in fields[2:]:
        step(f"settings: Tab reads «Rule {row}: {side}» again", "Tab", rf"Rule {row}: {side}\b")
    step("settings: on to SAVE & QUIT", "Tab", r"SAVE & QUIT|SAVE and QUIT")

    # ---- back on SORVANDINE: the screen's name again, the new captions in flat review, and the
    # explained text said after CONVERT.
    step("explainer: SAVE & QUIT says where the focus went", "space",
         r"SORVANDINE.*Text to explain")
    flat_review("explainer: flat review reads the captions changed while the settings showed",
                ["LANG: RUS", "RULE: CUSTOM"])
    step("explainer: back in the source field", "Tab shift+Tab", r"Text to explain")
    step("explainer: typing is echoed", lambda: type_text("ok))"), r"\)\s*$|paren")
    step("explainer: Ctrl+Enter says the explained text", "ctrl+Return", r"fine")


def run(first_heard=r"text to convert", steps=None):
    """main(), then the programs ended and the closing line."""
    try:
        main(first_heard, steps)
    finally:
        for process in reversed(processes):
            process.terminate()
        for process in processes:
            try:
                process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                process.kill()
    report_and_exit()


if __name__ == "__main__":
    run()
