#!/usr/bin/python3
"""How well a repair-as-you-type daemon repairs real sentences typed as physical keys, and what it
costs: under a private Xvfb with the layouts us,ua, auto_typer types each line into a GTK 3 field
or an xterm as a user who does not look: it locks the layout group once at the start of each
stretch of the line (the group the user believes is on; for a garbled stretch, the wrong one) and
then types the keys of the intended text as if that group were right. For a Latin name in a
Ukrainian line the user switches layout (the group after the current one) and back. When the
daemon switches the layout mid-stretch, the keys that follow come out right.

The lines are real sentences, built at run time by bench/repair/build_corpus.py from Debian's
translated manual pages (manpages-uk) and the English pages they translate, each typed in one of
the shapes of the repair's corpus in turn: correct, garbled whole, first half garbled, second
half garbled. What the field holds once the daemon is done is counted word by word against the
line: garbled words repaired, correct words altered, lines that needed repair exactly right; and
the delay from the key that ended a word (its space, or the Return) to the field's change that
put the repaired word in place. Then the daemon's CPU time while nothing is typed (utime+stime
from /proc/PID/stat) and its memory (VmRSS, VmHWM).

Programs: none (the harness alone: nothing may change), xneur (Debian's, in its automatic mode,
configured for us,ua in a private HOME), nimbra-auto (this build's).

On a Wayland desktop (--kwin-keys, run by tests/desktops/kwin.sh --bench inside its KWin): the
program nimbra-auto-ibus, the IBus engine already running as the desktop's input method, types
into the GTK 3 field as a Wayland client; the keys go through KWin's fake input (fake_keys), the
layout is set by the engine's group keys, and Xvfb serves only auto_typer's keymap look-ups.
Where fcitx5 is the input method (the program nimbra-auto-fcitx5, run by
tests/desktops/fcitx5_sway_bench.sh inside a headless sway): the same, the keys through sway's
virtual keyboard (virtual_keys, given as --kwin-keys), each stretch's layout chosen as fcitx5's
keyboard (fcitx5-remote -s keyboard-ua), the field reaching fcitx5 through its GTK 3 module.
On GNOME (--desktop gnome, run by tests/desktops/gnome_bench.sh inside its GNOME Shell) the same
program and field; the keys go through Mutter's remote desktop and the layout is chosen in the
Shell's input-source menu, the GNOME user's way with the engine as the only input source.

Usage: run_bench.py [--programs none,xneur,nimbra-auto] [--targets gtk,xterm] [--lines 200]
                    [--delay 70] [--idle 15] [--jobs 1] [--misses DIR] [--json FILE]
"""
import argparse
import json
import os
import pathlib
import random
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
SOURCE = HERE.parent.parent
SHAPES = ("correct", "whole garbled", "first half garbled", "second half garbled")
QUIET_S = 0.5  # a line is done when its field has not changed for this long after its Return
LINE_LIMIT_S = 5.0  # ... or this long after its Return, whatever happens


def has_latin(word):
    return any("a" <= c.lower() <= "z" for c in word)


def has_cyrillic(word):
    return any("\u0400" <= c <= "\u04ff" for c in word)


# --- the corpus ---------------------------------------------------------------------------------


def build_corpus(directory):
    subprocess.run([sys.executable, str(SOURCE / "bench/repair/build_corpus.py"), str(directory),
                    "100000"], check=True, stdout=subprocess.DEVNULL)
    return {lang: (directory / f"{lang}.txt").read_text(encoding="utf-8").splitlines()
            for lang in ("en", "uk")}


def typeable(line, lang, chars):
    """Whether every word can be typed: an English line on us, a Ukrainian one on ua, its Latin
    names on us (a word mixing both scripts cannot be)."""
    for word in line.split():
        if lang == "uk" and has_latin(word):
            if has_cyrillic(word) or not set(word) <= chars["us"]:
                return False
        elif not set(word) <= chars["us" if lang == "en" else "ua"]:
            return False
    return True


def choose_lines(corpus, count, chars):
    """COUNT lines, half of each language, 20 to 70 characters long, the same every time."""
    chosen = []
    pick = random.Random(24)
    for lang in ("en", "uk"):
        lines = [line for line in corpus[lang]
                 if 20 <= len(line) <= 70 and typeable(line, lang, chars)]
        pick.shuffle(lines)
        chosen += [(lang, line) for line in lines[:count // 2]]
    pick.shuffle(chosen)
    return [(lang, line, SHAPES[i % len(SHAPES)]) for i, (lang, line) in enumerate(chosen)]


def garbled_words(shape, count):
    half = count // 2
    return {"correct": range(0), "whole garbled": range(count),
            "first half garbled": range(half), "second half garbled": range(half, count)}[shape]


# --- the programs under X -----------------------------------------------------------------------


class Typer:
    """auto_typer on the display, once the layouts us,ua are set."""

    def __init__(self, path, delay_ms, env):
        subprocess.run(["setxkbmap", "-layout", "us,ua"], env=env, check=True)
        self.process = subprocess.Popen([str(path), "--delay", str(delay_ms)], env=env, text=True,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        encoding="utf-8")
        if self.process.stdout.readline().strip() != "ready":
            raise RuntimeError("auto_typer did not start")

    def ask(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        reply = self.process.stdout.readline().rstrip("\n")
        if reply.startswith("error") or not reply:
            raise RuntimeError(f"auto_typer: {command!r}: {reply}")
        return reply

    def typed(self, command):
        return [int(t) for t in self.ask(command).split()[1:]]

    def close(self):
        self.process.stdin.close()
        self.process.wait()


class WaylandTyper:
    """The typist on a Wayland desktop: auto_typer, on its Xvfb, only finds the keys of a text on
    a layout; fake_keys presses them, as us keys, on the desktop. The layout is the engine's,
    set by its group keys: Caps Lock is the first, Shift+Caps Lock the last."""

    def __init__(self, keymap, fake_keys, control, delay_ms, env):
        self.keymap = keymap
        self.control = control
        self.delay_ms = delay_ms
        wayland_env = {k: v for k, v in env.items() if k != "DISPLAY"}
        self.process = subprocess.Popen([str(fake_keys), "us", "", "-"], env=wayland_env,
                                        text=True, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, encoding="utf-8")

    def keys(self, step):
        self.process.stdin.write(step + "\n")
        self.process.stdin.flush()
        reply = self.process.stdout.readline().rstrip("\n")
        if not reply.startswith("done"):
            raise RuntimeError(f"fake_keys: {step!r}: {reply}")
        return [int(t) for t in reply.split()[1:]]

    def engine_layout(self):
        with socket.socket(socket.AF_UNIX) as control:
            control.settimeout(2)
            control.connect(str(self.control))
            control.sendall(b"state\n")
            state = control.makefile(encoding="utf-8").readline()
        return 1 if "layout=ua" in state else 0

    def lock(self, group):
        self.keys("key:shift+Caps_Lock" if group == 1 else "key:Caps_Lock")

    def ask(self, command):
        verb, _, rest = command.partition(" ")
        if verb == "lock":
            self.lock(int(rest))
            return "ok"
        if verb == "toggle":
            self.lock(1 - self.engine_layout())
            return "ok"
        return self.keymap.ask(command)

    def typed(self, command):
        if command == "return":
            return self.keys(f"paced:{self.delay_ms}:\r")
        _, layout, text = command.split(" ", 2)
        us_keys = self.keymap.ask(f"map {layout} 0 {text}")[5:]
        return self.keys(f"paced:{self.delay_ms}:{us_keys}")

    def close(self):
        self.process.stdin.close()
        self.process.wait()
        self.keymap.close()


class FcitxTyper(WaylandTyper):
    """The same typist where fcitx5 is the input method (nimbra-auto-fcitx5): the layout is the
    keyboard chosen in fcitx5 (keyboard-us, keyboard-ua), as its user switches it, which the
    addon follows."""

    def lock(self, group):
        subprocess.run(["fcitx5-remote", "-s", "keyboard-ua" if group == 1 else "keyboard-us"],
                       check=True)
        deadline = time.monotonic() + 2
        while self.engine_layout() != group and time.monotonic() < deadline:
            time.sleep(0.005)


class Events:
    """The JSON lines a field writes, read as they come."""

    def __init__(self, path):
        self.path = path
        self.file = None
        self.partial = ""

    def read(self):
        if self.file is None:
            if not self.path.exists():
                return []
            self.file = open(self.path, encoding="utf-8")
        self.partial += self.file.read()
        *lines, self.partial = self.partial.split("\n")
        return [json.loads(line) for line in lines if line]

    def wait_for(self, wanted, limit_s):
        deadline = time.monotonic() + limit_s
        while time.monotonic() < deadline:
            for event in self.read():
                if wanted(event):
                    return event
            time.sleep(0.005)
        raise RuntimeError(f"no such event in {self.path} within {limit_s} s")


def window_of(pid, env, limit_s=20):
    deadline = time.monotonic() + limit_s
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], env=env,
                               capture_output=True, text=True).stdout.split()
        if found:
            return found[0]
        time.sleep(0.1)
    raise RuntimeError(f"process {pid} showed no window")


def xneur_home(home):
    """xneur's system configuration with its automatic mode on and everything else that is not
    the layout repair off (sounds, pop-ups, completion, the case and sign corrections)."""
    settings = {"ManualMode": "No", "PlaySounds": "No", "ShowPopup": "No", "ShowOSD": "No",
                "Autocompletion": "No", "EducationMode": "No", "CorrectIncidentalCaps": "No",
                "CorrectTwoCapitalLetter": "No", "CorrectCapitalLetterAfterDot": "No",
                "CorrectDashWithEmDash": "No", "LogLevel": "Error"}
    lines = []
    for line in pathlib.Path("/etc/xneur/xneurrc").read_text(encoding="utf-8").splitlines():
        key = line.split(" ", 1)[0]
        lines.append(f"{key} {settings.pop(key)}" if key in settings else line)
    lines += [f"{key} {value}" for key, value in settings.items()]
    (home / ".xneur").mkdir(parents=True)
    (home / ".xneur/xneurrc").write_text("\n".join(lines) + "\n", encoding="utf-8")


def start_xvfb(log):
    """A private Xvfb on a display it picks itself: the process and the display's name."""
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24",
                             "-nolisten", "tcp", "-noreset"], pass_fds=(write,), stderr=log)
    os.close(write)
    with os.fdopen(read) as displayfd:
        display = displayfd.readline().strip()
    if not display:
        xvfb.kill()
        raise RuntimeError("Xvfb did not start")
    return xvfb, ":" + display


class RunningProgram:
    """A program the session did not start (the desktop's input method), measured by its pid."""

    def __init__(self, pid):
        self.pid = pid


class Session:
    """A private Xvfb with us,ua, the field, the typist and the daemon."""

    def __init__(self, work, args, program, target):
        self.work = work
        self.processes = []
        self.typer = None
        try:
            self.start(args, program, target)
        except BaseException:
            self.close()
            raise

    def start(self, args, program, target):
        xvfb, display = start_xvfb(open(self.work / "xvfb.log", "w"))
        self.processes.append(xvfb)
        self.env = dict(os.environ, DISPLAY=display, LC_ALL="C.UTF-8", LANG="C.UTF-8")
        wayland = program in ("nimbra-auto-ibus", "nimbra-auto-fcitx5")
        if wayland:
            kind = FcitxTyper if program == "nimbra-auto-fcitx5" else WaylandTyper
            self.typer = kind(Typer(args.typer, 0, self.env), args.kwin_keys,
                              args.engine_control, args.delay, self.env)
        else:
            self.typer = Typer(args.typer, args.delay, self.env)
        self.events = Events(self.work / "events.jsonl")
        self.target = self.start_target(target, wayland)
        self.events.wait_for(lambda e: e.get("ready"), 20)
        if wayland:
            # The desktop focuses the new window itself.
            time.sleep(1)
            self.args = args
            self.daemon = self.running_engine()
            return
        subprocess.run(["xdotool", "windowfocus", "--sync", window_of(self.target.pid, self.env)],
                       env=self.env, check=True)
        self.daemon = self.start_daemon(program, args)

    def running_engine(self):
        pid = self.args.engine_pid
        if not pid or not pathlib.Path(f"/proc/{pid}").exists():
            raise RuntimeError(f"the engine (--engine-pid {pid}) is not running")
        return RunningProgram(pid)

    def spawn(self, command, env=None, **kwargs):
        process = subprocess.Popen(command, env=env or self.env, stdin=subprocess.DEVNULL,
                                   **kwargs)
        self.processes.append(process)
        return process

    def start_target(self, target, wayland=False):
        reader = HERE / ("terminal_reader.py" if target == "xterm" else "gtk_field.py")
        command = ["/usr/bin/python3", str(reader), *(["--gtk4"] if target == "gtk4" else []),
                   str(self.events.path)]
        if wayland:
            env = {k: v for k, v in self.env.items() if k != "DISPLAY"}
            return self.spawn(command, env=dict(env, GDK_BACKEND="wayland"))
        if target == "gtk":
            return self.spawn(command)
        # allowSendEvents: xneur hands the keys it holds back to the window as sent events, which
        # xterm otherwise drops, so that nothing typed reaches the terminal at all.
        xterm = self.spawn(["xterm", "-xrm", "XTerm*allowSendEvents: true", "-u8", "-geometry",
                            "100x30", "-e", *command],
                           stderr=subprocess.DEVNULL)
        return xterm

    def start_daemon(self, program, args):
        if program == "none":
            return None
        home = self.work / "home"
        env = dict(self.env, HOME=str(home), XDG_DATA_HOME=str(home / "data"),
                   XDG_CONFIG_HOME=str(home / "config"), XDG_RUNTIME_DIR=str(home / "run"))
        home.mkdir()
        (home / "run").mkdir(mode=0o700)
        if program == "xneur":
            xneur_home(home)
            command = ["xneur", "-f"]
        else:
            env["XDG_CACHE_HOME"] = os.environ.get("XDG_CACHE_HOME",
                                                   str(pathlib.Path.home() / ".cache"))
            command = [str(args.nimbra_auto)]
        log = open(self.work / f"{program}.log", "w")
        daemon = self.spawn(command, env=env, stdout=log, stderr=log)
        time.sleep(2)  # its start: reading the keymap, the dictionaries
        if daemon.poll() is not None:
            said = (self.work / f"{program}.log").read_text()
            raise RuntimeError(f"{program} exited at once: {said}")
        return daemon

    def clear(self):
        """Empties the field between two lines (the reader in the xterm is the xterm's child)."""
        if isinstance(self.target.args, list) and self.target.args[0] == "xterm":
            children = pathlib.Path(f"/proc/{self.target.pid}/task/{self.target.pid}/children")
            pids = [int(p) for p in children.read_text().split()]
        else:
            pids = [self.target.pid]
        for pid in pids:
            os.kill(pid, signal.SIGUSR1)
        self.events.wait_for(lambda e: e.get("clear"), 10)

    def close(self):
        if self.typer:
            self.typer.close()
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


class GnomeTyper:
    """The typist on a GNOME Shell session (the script is run inside it, with WAYLAND_DISPLAY and
    its session bus): the keys are auto_typer's, found on a private Xvfb's us,ua keymap, sent
    through Mutter's remote desktop at the same rhythm; the layout is locked the way a GNOME user
    with the engine as the only input source has, by choosing it in the Shell's input-source
    menu."""

    LAYOUTS = ("us", "ua")

    def __init__(self, path, delay_ms, env):
        sys.path.insert(0, str(SOURCE / "tests/desktops"))
        import gnome_keys  # noqa: E402 (GTK 4 and the Shell's bus, only for this run)
        self.keys = Typer(path, 0, env)
        self.shell = gnome_keys.Shell()
        self.delay_ns = delay_ms * 1000000
        self.next_ns = 0

    def choose(self, layout):
        script = ("(() => { const walk = m => m._getMenuItems().flatMap(i => i.menu ? "
                  "[i, ...walk(i.menu)] : i._getMenuItems ? walk(i) : [i]); const item = "
                  "walk(Main.panel.statusArea.keyboard.menu).find(i => i.prop && "
                  "i.prop.get_prop_type() === imports.gi.IBus.PropType.RADIO && "
                  f"i.label.text === '{layout}'); if (!item) return 'none'; "
                  "item.activate(imports.gi.Clutter.get_current_event()); return 'ok'; })()")
        if self.shell.eval(script) != '"ok"':
            raise RuntimeError(f"the Shell's menu has no layout {layout}")

    def shown(self):
        return json.loads(self.shell.eval(
            "Main.panel.statusArea.keyboard._indicatorLabels[imports.ui.status.keyboard"
            ".getInputSourceManager().currentSource.index].text"))

    def press(self, key):
        code, shift = (int(part) for part in key.split(":"))
        now = time.monotonic_ns()
        self.next_ns = max(self.next_ns, now)
        time.sleep((self.next_ns - now) / 1e9)
        self.next_ns += self.delay_ns
        sent = time.monotonic_ns()
        self.shell.press([self.shell.shift, code] if shift else [code])
        return sent

    def ask(self, command):
        word, _, rest = command.partition(" ")
        if word == "lock":
            self.choose(self.LAYOUTS[int(rest)])
            return "ok"
        if word == "toggle":
            self.choose(self.LAYOUTS[1 - self.LAYOUTS.index(self.shown())])
            return "ok"
        if word in ("type", "return"):
            keys = self.keys.ask("keys " + (rest if word == "type" else "return")).split()[1:]
            return "typed " + " ".join(str(self.press(key)) for key in keys)
        return self.keys.ask(command)

    def typed(self, command):
        return [int(t) for t in self.ask(command).split()[1:]]

    def close(self):
        self.keys.close()
        self.shell.keyboard.close()


class Engine:
    """The IBus engine the Shell's ibus-daemon started for this session, found by its program's
    name and the session bus it is on."""

    def __init__(self):
        bus = os.environ["DBUS_SESSION_BUS_ADDRESS"].encode()
        for proc in pathlib.Path("/proc").iterdir():
            try:
                if (proc / "comm").read_text().strip() == "nimbra-auto-ibu" and \
                        b"DBUS_SESSION_BUS_ADDRESS=" + bus + b"\0" in (proc / "environ").read_bytes():
                    self.pid = int(proc.name)
                    return
            except OSError:
                continue
        raise RuntimeError("no nimbra-auto-ibus on this session's bus")


class GnomeSession(Session):
    """The field on the GNOME Shell the script runs in, typed into through the engine, which the
    Shell's ibus-daemon runs; a private Xvfb only for the typist's keymap."""

    def start(self, args, program, target):
        if program != "nimbra-auto-ibus" or target not in ("gtk", "gtk4"):
            raise RuntimeError("on GNOME: the program nimbra-auto-ibus in the targets gtk, gtk4")
        xvfb, display = start_xvfb(open(self.work / "xvfb.log", "w"))
        self.processes.append(xvfb)
        self.env = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8", GDK_BACKEND="wayland")
        self.env.pop("DISPLAY", None)
        self.typer = GnomeTyper(args.typer, args.delay, dict(self.env, DISPLAY=display))
        self.events = Events(self.work / "events.jsonl")
        self.target = self.start_target(target, wayland=True)
        self.events.wait_for(lambda e: e.get("ready"), 20)
        self.daemon = Engine()
        # The engine's menu items come once it has seen the field: a key typed and taken back.
        deadline = time.monotonic() + 20
        while True:
            self.typer.ask("type 0 f")
            self.typer.shell.chord("BackSpace")
            try:
                self.typer.ask("lock 0")
                break
            except RuntimeError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.2)
        time.sleep(0.5)
        self.clear()
        self.events.read()


# --- typing and counting ------------------------------------------------------------------------


def type_line(session, groups, lang, words, garbled):
    """Types the line's keys. When each word's first key and its ending key were sent, and the
    words as the keys give them when nobody repairs anything."""
    typer = session.typer
    meant = groups["us" if lang == "en" else "ua"]
    wrong = 1 - meant
    starts, ends, as_typed = [], [], []
    locked = None
    for i, word in enumerate(words):
        group = wrong if i in garbled else meant
        if group != locked:
            typer.ask(f"lock {group}")
            locked = group
        if lang == "uk" and has_latin(word):
            typer.ask("toggle")
            starts.append(typer.typed(f"type {groups['us']} {word}")[0])
            typer.ask("toggle")
            as_typed.append(typer.ask(f"map {groups['us']} {1 - group} {word}")[5:])
        else:
            starts.append(typer.typed(f"type {meant} {word}")[0])
            as_typed.append(typer.ask(f"map {meant} {group} {word}")[5:])
        if i + 1 < len(words):
            ends += typer.typed(f"type {meant}  ")
    ends += typer.typed("return")
    return starts, ends, as_typed


def settle(session):
    """The field's events until it has been quiet for QUIET_S after the line's Return."""
    events = []
    deadline = time.monotonic() + LINE_LIMIT_S
    last = time.monotonic()
    while time.monotonic() < deadline and time.monotonic() - last < QUIET_S:
        new = session.events.read()
        if new:
            events += new
            last = time.monotonic()
        time.sleep(0.005)
    return events


def repair_delays(expected, as_typed, output, starts, ends, events):
    """For each garbled word that ends up right: the milliseconds from its ending key to the change
    after which the field holds it right for good, and when that was: "before" its ending key (a
    daemon that switched the layout earlier, or within the word; 0 ms), at its "own" ending key,
    or "later", once the next word was begun (a short word taken back when the next one settled
    it, at its space or at a sign that ends it)."""
    delays = []
    for i, word in enumerate(expected):
        if as_typed[i] == word or i >= len(output) or output[i] != word or i >= len(ends):
            continue
        right_since = None
        for event in events:
            words = event["text"].split()
            if i < len(words) and words[i] == word:
                right_since = event["t"] if right_since is None else right_since
            else:
                right_since = None
        if right_since is None:
            continue
        if right_since <= ends[i]:
            delays.append((0.0, "before", word))
        else:
            later = i + 1 < len(starts) and right_since > starts[i + 1]
            delays.append(((right_since - ends[i]) / 1e6, "later" if later else "own", word))
    return delays


class Tally:
    def __init__(self):
        self.garbled = self.repaired = self.correct = self.altered = 0
        self.lines = self.lines_right = 0

    def count(self, expected, as_typed, output):
        if as_typed != expected:
            self.lines += 1
            self.lines_right += output == expected
        for i, word in enumerate(expected):
            got = i < len(output) and output[i] == word
            if as_typed[i] != word:
                self.garbled += 1
                self.repaired += got
            else:
                self.correct += 1
                self.altered += not got

    @staticmethod
    def percent(part, whole):
        return 100.0 * part / whole if whole else 0.0

    def figures(self):
        return {"garbled": self.garbled, "repaired": self.repaired, "correct": self.correct,
                "altered": self.altered, "lines": self.lines, "lines_right": self.lines_right,
                "repaired_pct": self.percent(self.repaired, self.garbled),
                "altered_pct": self.percent(self.altered, self.correct),
                "lines_right_pct": self.percent(self.lines_right, self.lines)}


def proc_cpu_ticks(pid):
    fields = pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime


def proc_memory_kib(pid):
    memory = {}
    for line in pathlib.Path(f"/proc/{pid}/status").read_text().splitlines():
        key, _, value = line.partition(":")
        if key in ("VmRSS", "VmHWM"):
            memory[key] = int(value.split()[0])
    return memory


def run_one(args, program, target, lines):
    with tempfile.TemporaryDirectory(prefix=f"auto-bench-{program}-{target}-") as tmp:
        kind = GnomeSession if args.desktop == "gnome" else Session
        session = kind(pathlib.Path(tmp), args, program, target)
        try:
            return measure(session, args, program, target, lines)
        finally:
            session.close()


def measure(session, args, program, target, lines):
    groups = {"us": 0, "ua": 1}
    total, by_shape, by_lang = Tally(), {s: Tally() for s in SHAPES}, {"en": Tally(), "uk": Tally()}
    delays, misses = [], []
    # The typist's own faults: a word of a right stretch that its keys do not give as meant, and
    # (with no daemon) a word the field does not hold as the keys give it.
    faults = []
    started = time.monotonic()
    cpu_before = proc_cpu_ticks(session.daemon.pid) if session.daemon else 0
    for lang, line, shape in lines:
        expected = line.split()
        garbled = set(garbled_words(shape, len(expected)))
        starts, ends, as_typed = type_line(session, groups, lang, expected, garbled)
        events = [e for e in settle(session) if not e.get("clear")]
        output = (events[-1]["text"] if events else "").split()
        for tally in (total, by_shape[shape], by_lang[lang]):
            tally.count(expected, as_typed, output)
        delays += repair_delays(expected, as_typed, output, starts, ends, events)
        faults += [f"{line}: «{as_typed[i]}» typed for «{word}»" for i, word in enumerate(expected)
                   if i not in garbled and not (lang == "uk" and has_latin(word))
                   and as_typed[i] != word]
        if program == "none" and output != as_typed:
            faults.append(f"{line}: the field holds «{' '.join(output)}» for the keys of "
                          f"«{' '.join(as_typed)}»")
        if output != expected:
            misses.append({"lang": lang, "shape": shape, "typed": " ".join(as_typed),
                           "got": " ".join(output), "want": line,
                           "words": [(as_typed[i], output[i] if i < len(output) else "", w)
                                     for i, w in enumerate(expected)
                                     if i >= len(output) or output[i] != w]})
        session.clear()
    typing_s = time.monotonic() - started
    result = {"program": program, "target": target, "delay_ms": args.delay, "lines": len(lines),
              "words": total.garbled + total.correct, "typing_s": typing_s,
              "total": total.figures(), "by_shape": {s: t.figures() for s, t in by_shape.items()},
              "by_language": {l: t.figures() for l, t in by_lang.items()}, "misses": misses,
              "faults": faults}
    result["delay"] = {kind: sorted(d for d, k, _ in delays if k == kind)
                       for kind in ("before", "own", "later")}
    result["slowest"] = sorted(([d, w] for d, k, w in delays if k == "own"), reverse=True)[:10]
    if session.daemon:
        ticks = os.sysconf("SC_CLK_TCK")
        pid = session.daemon.pid
        result["typing_cpu_ms"] = 1000.0 * (proc_cpu_ticks(pid) - cpu_before) / ticks
        idle_from = proc_cpu_ticks(pid)
        time.sleep(args.idle)
        result["idle"] = {"seconds": args.idle,
                          "cpu_ms": 1000.0 * (proc_cpu_ticks(pid) - idle_from) / ticks}
        result["memory_kib"] = proc_memory_kib(pid)
    return result


# --- the report ---------------------------------------------------------------------------------


def percentile(ordered, percent):
    return ordered[min(len(ordered) - 1, int(percent / 100 * len(ordered)))]


def summary(result):
    t = result["total"]
    text = (f"{result['program']:<11} {result['target']:<5} garbled repaired "
            f"{t['repaired_pct']:6.2f} % ({t['repaired']} of {t['garbled']}), correct altered "
            f"{t['altered_pct']:5.2f} % ({t['altered']} of {t['correct']}), lines exactly right "
            f"{t['lines_right_pct']:6.2f} % "
            f"({t['lines_right']} of {t['lines']})")
    d = result["delay"]
    if d["own"]:
        text += (f"\n{'':17} delay median {statistics.median(d['own']):.1f} ms, "
                 f"p90 {percentile(d['own'], 90):.1f} ms, max {d['own'][-1]:.1f} ms over "
                 f"{len(d['own'])} words repaired at their own ending key")
    text += (f"\n{'':17} {len(d['before'])} words right before their ending key, "
             f"{len(d['later'])} taken back once the next word was begun")
    if d["later"]:
        text += f" ({statistics.median(d['later']):.0f} ms after their own ending key, median)"
    if "idle" in result:
        m = result["memory_kib"]
        text += (f"\n{'':17} CPU while idle {result['idle']['cpu_ms']:.0f} ms in "
                 f"{result['idle']['seconds']} s, while typing {result['typing_cpu_ms']:.0f} ms; "
                 f"VmRSS {m.get('VmRSS', 0) / 1024:.1f} MiB, "
                 f"VmHWM {m.get('VmHWM', 0) / 1024:.1f} MiB")
    for name, tally in list(result["by_language"].items()) + list(result["by_shape"].items()):
        text += (f"\n{'':19}{name:<20} repaired {tally['repaired_pct']:6.2f} %, altered "
                 f"{tally['altered_pct']:5.2f} %, lines right {tally['lines_right_pct']:6.2f} % "
                 f"({tally['lines_right']} of {tally['lines']})")
    return text


def write_misses(directory, result):
    directory.mkdir(parents=True, exist_ok=True)
    path = directory / f"{result['program']}-{result['target']}.txt"
    with open(path, "w", encoding="utf-8") as out:
        for miss in result["misses"]:
            out.write(f"[{miss['lang']}, {miss['shape']}]\ntyped: {miss['typed']}\n"
                      f"got:   {miss['got']}\nwant:  {miss['want']}\n")
            for typed, got, want in miss["words"]:
                out.write(f"  word typed «{typed}» got «{got}» want «{want}»\n")
            out.write("\n")
        out.write("slowest repairs at their own ending key: " +
                  ", ".join(f"«{word}» {ms:.0f} ms" for ms, word in result["slowest"]) + "\n")
    return path


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    build = SOURCE / "build/dev"
    parser.add_argument("--programs", default="none,xneur,nimbra-auto")
    parser.add_argument("--targets", default="gtk,xterm")
    parser.add_argument("--lines", type=int, default=200)
    parser.add_argument("--delay", type=int, default=70, help="ms from one key to the next")
    parser.add_argument("--idle", type=float, default=15, help="seconds of no typing for the CPU")
    parser.add_argument("--jobs", type=int, default=1, help="runs at once, each on its own Xvfb")
    parser.add_argument("--typer", default=str(build / "bench/auto/auto_typer"))
    parser.add_argument("--nimbra-auto", default=str(build / "auto/nimbra-auto"))
    parser.add_argument("--kwin-keys", help="fake_keys, for nimbra-auto-ibus on KWin (or "
                        "virtual_keys, for nimbra-auto-fcitx5 on sway)")
    parser.add_argument("--engine-control", help="the engine's control socket (auto.socket)")
    parser.add_argument("--engine-pid", type=int, help="the engine's process, for its cost")
    parser.add_argument("--misses", help="a folder for each run's misses")
    parser.add_argument("--json", help="a file for the figures as JSON")
    parser.add_argument("--desktop", choices=("x11", "gnome"), default="x11",
                        help="gnome: inside a GNOME Shell session with the IBus engine as its "
                        "input source (tests/desktops/gnome_bench.sh), typed through it")
    parser.add_argument("--check", action="store_true",
                        help="fail when the typist's keys do not give what it meant (for a test: "
                             "with --programs none)")
    parser.add_argument("--one", nargs=2, metavar=("PROGRAM", "TARGET"), help=argparse.SUPPRESS)
    parser.add_argument("--corpus", help=argparse.SUPPRESS)
    return parser.parse_args()


def typeable_chars(args):
    """The characters of each layout's keys, as the typist finds them on the X server."""
    xvfb, display = start_xvfb(subprocess.DEVNULL)
    try:
        typer = Typer(args.typer, 0, dict(os.environ, DISPLAY=display))
        chars = {name: set(typer.ask(f"chars {group}")[6:]) for name, group in
                 (("us", 0), ("ua", 1))}
        typer.close()
    finally:
        xvfb.terminate()
        xvfb.wait()
    return chars


def missing_tools():
    tools = ["Xvfb", "xterm", "setxkbmap", "xdotool"]
    missing = [tool for tool in tools if not shutil.which(tool)]
    if subprocess.run(["/usr/bin/python3", "-c", "import gi"], capture_output=True).returncode:
        missing.append("python3-gi")
    if not list(pathlib.Path("/usr/share/man/uk").glob("man*/*.gz")):
        missing.append("manpages-uk")
    return missing


def main():
    args = parse_arguments()
    if "xneur" in args.programs.split(",") and not shutil.which("xneur"):
        if args.check:
            # A test installs nothing: without the peer it is skipped.
            print("SKIP: xneur missing (scripts/ensure-deps.sh bench installs it)")
            sys.exit(77)
        # the peer is no test's: the benchmarks' own list installs it when a user runs one
        repository = pathlib.Path(__file__).resolve().parents[2]
        subprocess.run([str(repository / "scripts/ensure-deps.sh"), "bench"], check=True)
    if args.check and missing_tools():
        print(f"SKIP: {', '.join(missing_tools())} missing")
        sys.exit(77)
    if args.one:
        lines = json.loads(pathlib.Path(args.corpus).read_text(encoding="utf-8"))
        print(json.dumps(run_one(args, *args.one, lines), ensure_ascii=False))
        return
    with tempfile.TemporaryDirectory(prefix="auto-bench-") as tmp:
        work = pathlib.Path(tmp)
        lines = choose_lines(build_corpus(work / "corpus"), args.lines, typeable_chars(args))
        words = sum(len(line.split()) for _, line, _ in lines)
        print(f"{len(lines)} lines, {words} words (manual pages: English and Ukrainian), one key "
              f"every {args.delay} ms", flush=True)
        corpus = work / "lines.json"
        corpus.write_text(json.dumps(lines, ensure_ascii=False), encoding="utf-8")
        runs = [(p, t) for p in args.programs.split(",") for t in args.targets.split(",")]
        results = []
        pending = list(runs)
        running = []
        while pending or running:
            while pending and len(running) < args.jobs:
                program, target = pending.pop(0)
                command = [sys.executable, __file__, "--one", program, target, "--corpus",
                           str(corpus), "--delay", str(args.delay), "--idle", str(args.idle),
                           "--typer", args.typer, "--nimbra-auto", args.nimbra_auto,
                           "--desktop", args.desktop]
                if args.kwin_keys:
                    command += ["--kwin-keys", args.kwin_keys, "--engine-control",
                                args.engine_control, "--engine-pid", str(args.engine_pid)]
                running.append(subprocess.Popen(command, stdout=subprocess.PIPE, text=True))
            done = running.pop(0)
            out, _ = done.communicate()
            if done.returncode != 0:
                print(f"run {done.args[3]} {done.args[4]} failed", file=sys.stderr)
                continue
            result = json.loads(out)
            results.append(result)
            print(summary(result), flush=True)
            if args.misses:
                print(f"{'':17} misses: {write_misses(pathlib.Path(args.misses), result)}")
        faults = [fault for result in results for fault in result["faults"]]
        for fault in faults:
            print(f"fault: {fault}")
        if args.check and (faults or len(results) < len(runs)):
            sys.exit(1)
        if args.json:
            pathlib.Path(args.json).write_text(json.dumps(results, ensure_ascii=False, indent=1),
                                               encoding="utf-8")


if __name__ == "__main__":
    main()
