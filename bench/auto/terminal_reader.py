#!/usr/bin/python3
"""Runs in the xterm the benchmark types into and reads what the terminal sends, byte by byte,
with the terminal's own line editing done here as the tty's would do it (ICANON, IUTF8): erase
(DEL or BS) takes back the last character of the line, Return ends the line, and a line once
ended is never edited again. Each change is written to EVENTS_FILE as a JSON line
{"t": CLOCK_MONOTONIC ns, "text": the lines ended so far and the one being typed, joined by
newlines}; SIGUSR1 forgets them (between two typed lines), written with "clear": true.
What it reads is echoed, so the terminal shows what was typed.

Usage: terminal_reader.py EVENTS_FILE
"""
import codecs
import json
import os
import signal
import sys
import termios
import time
import tty


def main():
    events = open(sys.argv[1], "w", encoding="utf-8", buffering=1)
    lines = [""]

    def write(**extra):
        events.write(json.dumps({"t": time.clock_gettime_ns(time.CLOCK_MONOTONIC),
                                 "text": "\n".join(lines), **extra}, ensure_ascii=False) + "\n")

    def clear(_signal, _frame):
        lines[:] = [""]
        write(clear=True)

    signal.signal(signal.SIGUSR1, clear)
    saved = termios.tcgetattr(0)
    tty.setraw(0)
    decoder = codecs.getincrementaldecoder("utf-8")("replace")
    write(ready=True)
    try:
        while True:
            try:
                chunk = os.read(0, 4096)
            except InterruptedError:
                continue
            if not chunk:
                break
            for c in decoder.decode(chunk):
                if c in "\x7f\b":
                    if lines[-1]:
                        lines[-1] = lines[-1][:-1]
                        os.write(1, b"\b \b")
                elif c in "\r\n":
                    lines.append("")
                    os.write(1, b"\r\n")
                elif c == "\x03":
                    return
                else:
                    lines[-1] += c
                    os.write(1, c.encode())
            write()
    finally:
        termios.tcsetattr(0, termios.TCSANOW, saved)


if __name__ == "__main__":
    main()
