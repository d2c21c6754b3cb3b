#!/usr/bin/python3
"""The window as a screen reader, voice control or switch access meets it: over the AT-SPI bus.

Started by atspi.sh inside a private D-Bus session and X server. Runs the program, then walks a
journey through both tools and the settings by AT-SPI alone: texts go in through EditableText,
buttons and options are worked through their actions, results are read through Text, and the
keys a screen-reader user presses are synthesized by the AT-SPI registry. On each shown screen the
names, roles and states of the buttons, options, fields and captions are checked, and focus moves
must be announced on the bus.

Usage: atspi_journey.py NIMBRA_BINARY WORK_DIR
"""

import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

NIMBRA, WORK = os.path.abspath(sys.argv[1]), sys.argv[2]
OPENED_LINKS = os.path.join(WORK, "opened-links")

# What each screen shows to assistive technology: (role, name) of every readable object, in no
# particular order. The captions that only draw a button (the GO TO column, the ENG and UA of the
# swap button, the credits) and the pictures are not among them.
CONVERTER = {
    ("text", "Text to convert"),
    ("text", "Converted text"),
    ("push button", "CONVERT"),
    ("push button", "Swap direction"),
    ("push button", "Go to SORVANDINE"),
    ("label", "VARNOLITE"),
}
EXPLAINER = {
    ("label", "RULE: OFFICIAL 2025"),
    ("label", "LANG: UA"),
    ("push button", "Settings"),
    ("text", "Text to explain"),
    ("text", "Explained text"),
    ("push button", "CONVERT"),
    ("label", "SORVANDINE"),
    ("push button", "Go to VARNOLITE"),
}
SETTINGS = {
    ("label", "SETTINGS"),
    ("label", "EXPLANATION LANGUAGE"),
    ("radio button", "UA"),
    ("radio button", "RUS"),
    ("radio button", "ENG"),
    ("label", "EXPLANATION RULE"),
    ("radio button", "OFFICIAL"),
    ("radio button", "CUSTOM"),
    ("push button", "SAVE & QUIT"),
    ("push button", "PELUNKA, graphics"),
    ("push button", "DRAVOSK, graphic design"),
    ("push button", "KESTRAVEL, developer"),
}
RULE_FIELDS = {("text", f"Rule {row}: {side}") for row in range(1, 6) for side in ("from", "to")}
DECORATIVE = {"GO", "TO", "SOR", "VAND", "INE", "VAR", "NOL", "ITE", "ENG", "UA",
              "GRAPHICS: PELUNKA", "GRAPHIC DESIGN: DRAVOSK", "DEVELOPER: KESTRAVEL"}
READABLE_ROLES = {"text", "push button", "radio button", "label"}

passed = 0
failed = 0
focus_moves = []  # (role, name) of each object that announced it took the focus


def report_and_exit():
    print(f"atspi: {passed} passed, {failed} failed")
    sys.exit(0 if failed == 0 else 1)


def check(name, expected, actual):
    global passed, failed
    if expected == actual:
        print(f"PASS  {name}")
        passed += 1
    else:
        print(f"FAIL  {name}: expected {expected!r}, got {actual!r}")
        failed += 1


def fail_now(message):
    global failed
    print(f"FATAL: {message}", file=sys.stderr)
    failed += 1
    report_and_exit()


def pump():
    """Delivers the bus events that have arrived."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_until(condition, seconds=20):
    """The first true value of condition(), polled while events are delivered, or None when the
    time runs out. A loaded machine may take seconds, so this waits on the condition, never for a
    fixed time."""
    deadline = time.monotonic() + seconds
    while True:
        pump()
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            return None
        time.sleep(0.02)


def wait_for(what, condition, seconds=20):
    """As wait_until, but the journey cannot go on without it."""
    value = wait_until(condition, seconds)
    if not value:
        fail_now(f"timed out waiting for {what}")
    return value


def states(acc):
    return {pyatspi.stateToString(s) for s in acc.getState().getStates()}


def walk(acc):
    yield acc
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def on_screen(app):
    """Every readable object that shows, as {(role, name): accessible}."""
    found = {}
    for acc in walk(app):
        if acc.getRoleName() in READABLE_ROLES and "showing" in states(acc):
            found[(acc.getRoleName(), acc.name)] = acc
    return found


def anywhere(app, role, name):
    """The object of that role and name, shown or not (the explainer's captions while the
    settings show, say)."""
    for acc in walk(app):
        if acc.getRoleName() == role and acc.name == name:
            return acc
    return None


def shown(app, role, name):
    return wait_for(f"{role} «{name}» to show", lambda: on_screen(app).get((role, name)))


def action_names(acc):
    actions = acc.queryAction()
    return [actions.getName(i) for i in range(actions.nActions)]


def act(acc, action):
    """Works the object through the named action, as an assistive technology does."""
    names = action_names(acc)
    if action not in names:
        fail_now(f"«{acc.name}» offers no {action} action, only {names}")
    acc.queryAction().doAction(names.index(action))


def text_of(acc):
    return acc.queryText().getText(0, -1)


def set_text(acc, text):
    acc.queryEditableText().setTextContents(text)
    wait_for(f"«{acc.name}» to hold the new text", lambda: text_of(acc) == text)


def press_key(keysym):
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)


def wait_for_focus(role, name):
    wait_for(f"focus announced on {role} «{name}»",
             lambda: focus_moves and focus_moves[-1] == (role, name))
    check(f"focus announced: {role} «{name}»", (role, name), focus_moves[-1])


def check_screen(title, app, expected):
    """Names, roles and states of everything readable on the shown screen."""
    found = wait_until(lambda: (lambda now: now if set(now) == expected else None)(on_screen(app)))
    found = found or on_screen(app)
    check(f"{title}: what a screen reader finds", sorted(expected), sorted(found))
    decorative = sorted(acc.name for acc in walk(app)
                        if acc.getRoleName() == "label" and acc.name in DECORATIVE)
    check(f"{title}: no decorative caption is exposed", [], decorative)
    for (role, name), acc in sorted(found.items()):
        got = states(acc)
        want = {"showing", "visible", "enabled"}
        if role != "label":
            want.add("focusable")
        if role == "text":
            want.add("editable")
        check(f"{title}: {role} «{name}» is {', '.join(sorted(want))}", [], sorted(want - got))
        if role == "label":
            check(f"{title}: label «{name}» takes no focus", False, "focusable" in got)
        if role == "push button":
            check(f"{title}: button «{name}» has no checked state", False,
                  "checkable" in got or "checked" in got)
        if role != "text":
            check(f"{title}: {role} «{name}» is read as one object", 0, acc.childCount)


def checked_options(app, names):
    return [name for name in names if "checked" in states(anywhere(app, "radio button", name))]


def main():
    def on_state_change(event):
        if event.type == "object:state-changed:focused" and event.detail1 == 1:
            focus_moves.append((event.source.getRoleName(), event.source.name))

    # As a screen reader does: every state change, so that the states pyatspi keeps for each
    # object are brought up to date as they change.
    pyatspi.Registry.registerEventListener(on_state_change, "object:state-changed")

    # A stand-in browser: the credits' links land in a file instead of a window.
    stub_dir = os.path.join(WORK, "bin")
    os.makedirs(stub_dir, exist_ok=True)
    stub = os.path.join(stub_dir, "xdg-open")
    with open(stub, "w") as f:
        f.write(f'#!/bin/sh\nprintf "%s\\n" "$1" >>"{OPENED_LINKS}"\n')
    os.chmod(stub, 0o755)
    env = dict(os.environ, PATH=stub_dir + os.pathsep + os.environ["PATH"],
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    for name in ("BROWSER", "DEFAULT_BROWSER", "XDG_CURRENT_DESKTOP", "QT_QPA_PLATFORM"):
        env.pop(name, None)
    program = subprocess.Popen([NIMBRA], cwd=WORK, env=env, stdout=subprocess.DEVNULL)
    try:
        journey(program)
    finally:
        program.terminate()
        program.wait(timeout=30)


def find_app(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.get_process_id() == pid and app.childCount > 0:
            return app
    return None


def activate_window(pid):
    """Gives the window the input focus, as a window manager does when a window opens; the X
    server here runs without one."""
    windows = wait_for("the window to map", lambda: subprocess.run(
        ["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
        capture_output=True, text=True).stdout.split())
    subprocess.run(["xdotool", "windowfocus", windows[0]], check=True)


def switch_to(app, button, title, expected, entry):
    """Works a button that switches the screen: the new screen shows what it should, and the
    focus, put on its first field or option, is announced."""
    act(on_screen(app)[("push button", button)], "Press")
    check_screen(title, app, expected)
    wait_for_focus(*entry)
    return on_screen(app)


def convert(screen, source_name, result_name, text, expected, what):
    """Types nothing: the text goes in through EditableText, CONVERT is worked through its action
    and the result is read at once, since the action is a whole click and the result is in when
    it returns. Hands back the two fields."""
    source, result = screen[("text", source_name)], screen[("text", result_name)]
    set_text(source, text)
    act(screen[("push button", "CONVERT")], "Press")
    check(what, expected, text_of(result))
    return source, result


def journey(program):
    app = wait_for("the program on the bus", lambda: program.poll() is None and find_app(program.pid),
                   seconds=60)
    check("the program is named", "NIMBRA", app.name)
    window = app.getChildAtIndex(0)
    check("the window is a frame named as its title bar", ("frame", "NIMBRA"),
          (window.getRoleName(), window.name))
    activate_window(program.pid)
    wait_for("the window to be active", lambda: "active" in states(window))

    # ---- VARNOLITE
    check_screen("converter", app, CONVERTER)
    wait_for_focus("text", "Text to convert")
    press_key(0xFF09)  # Tab
    wait_for_focus("push button", "CONVERT")
    press_key(0xFF09)
    wait_for_focus("text", "Converted text")

    screen = on_screen(app)
    source, result = convert(screen, "Text to convert", "Converted text", "Ghbdsn? cdsn!",
                             "Привіт, світ!", "converter: the result is readable right after CONVERT")
    check("converter: the source is kept", "Ghbdsn? cdsn!", text_of(source))

    swap = screen[("push button", "Swap direction")]
    check("converter: the swap button tells the direction", True,
          "English layout" in swap.description)
    act(swap, "Press")
    check("converter: swapping empties the source", "", text_of(source))
    check("converter: swapping empties the result", "", text_of(result))
    check("converter: the swap button tells the new direction", True,
          "Ukrainian layout" in swap.description)
    convert(screen, "Text to convert", "Converted text", "Руддщ", "Hello",
            "converter: Ukrainian layout to English")

    # ---- SORVANDINE
    screen = switch_to(app, "Go to SORVANDINE", "explainer", EXPLAINER, ("text", "Text to explain"))
    convert(screen, "Text to explain", "Explained text", "дякую)))", "дякую[хочу тебе]",
            "explainer: explained in Ukrainian")

    # ---- settings: ENG and CUSTOM through their actions, a rule through EditableText
    screen = switch_to(app, "Settings", "settings", SETTINGS, ("radio button", "UA"))
    langs, rules = ["UA", "RUS", "ENG"], ["OFFICIAL", "CUSTOM"]
    check("settings: UA is checked at start", ["UA"], checked_options(app, langs))
    check("settings: OFFICIAL is checked at start", ["OFFICIAL"], checked_options(app, rules))

    act(screen[("radio button", "ENG")], "Toggle")
    check("settings: ENG's action checks ENG alone", ["ENG"], checked_options(app, langs))
    check("settings: ENG's action sets the language",
          True, anywhere(app, "label", "LANG: ENG") is not None)
    act(screen[("radio button", "ENG")], "Press")
    check("settings: choosing ENG again keeps it", ["ENG"], checked_options(app, langs))

    # The arrow keys move between the options of a set and choose as they go.
    screen[("radio button", "ENG")].queryComponent().grabFocus()
    wait_for_focus("radio button", "ENG")
    for key, option in ((0xFF51, "RUS"), (0xFF53, "ENG")):  # Left, Right
        press_key(key)
        wait_for_focus("radio button", option)
        check(f"settings: an arrow key chooses {option}", [option], checked_options(app, langs))
        check(f"settings: an arrow key sets the language to {option}", True,
              anywhere(app, "label", f"LANG: {option}") is not None)

    act(screen[("radio button", "CUSTOM")], "Press")
    check("settings: CUSTOM's action checks CUSTOM alone", ["CUSTOM"],
          checked_options(app, rules))
    check_screen("settings with CUSTOM", app, SETTINGS | RULE_FIELDS)
    screen = on_screen(app)
    set_text(screen[("text", "Rule 1: from")], "ok")
    set_text(screen[("text", "Rule 1: to")], "fine")

    for link, address in (("PELUNKA, graphics", "https://www.instagram.com/pelunka.art/"),
                          ("DRAVOSK, graphic design", "https://www.behance.net/dravosk"),
                          ("KESTRAVEL, developer", "https://github.com/kestravel")):
        act(screen[("push button", link)], "Press")
        opened = wait_for(f"«{link}» to open its address", lambda: os.path.exists(OPENED_LINKS)
                          and address in open(OPENED_LINKS).read().split())
        check(f"settings: «{link}» opens its address", True, bool(opened))
    check("settings: the links leave the settings shown", True,
          ("push button", "SAVE & QUIT") in on_screen(app))

    explainer = (EXPLAINER - {("label", "LANG: UA"), ("label", "RULE: OFFICIAL 2025")}
                 | {("label", "LANG: ENG"), ("label", "RULE: CUSTOM")})
    screen = switch_to(app, "SAVE & QUIT", "explainer after SAVE & QUIT", explainer,
                       ("text", "Text to explain"))
    convert(screen, "Text to explain", "Explained text", "ok))", "fine))",
            "explainer: explained by the saved rule")

    # ---- back to VARNOLITE, which kept its texts
    screen = switch_to(app, "Go to VARNOLITE", "converter again", CONVERTER,
                       ("text", "Text to convert"))
    check("converter: the source is kept across the switch", "Руддщ",
          text_of(screen[("text", "Text to convert")]))
    # Buttons of screens that are not shown cannot be worked, as no pointer reaches them.
    check("a button off the screen offers no click", False,
          "Press" in action_names(anywhere(app, "push button", "SAVE & QUIT")))
    check("the program is still running", None, program.poll())


if __name__ == "__main__":
    try:
        main()
    except GLib.Error as error:
        fail_now(f"the bus failed: {error}")
    report_and_exit()
