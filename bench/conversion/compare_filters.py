#!/usr/bin/env python3
"""nimbra-text beside other filters doing the same work, in one run on one generated file.

Each command reads the same chat-like file (see compare_with_python.py) and writes to the same
destination (a file in the same temporary folder, or /dev/null with --null):

  layout   nimbra-text layout  |  Python str.translate  |  sed 'y/.../.../' (the 65-key table)
  explain  nimbra-text explain |  Python, twelve str.replace calls
  copy     cat, reading and writing the same bytes

Prints the best wall time of RUNS runs (and the best CPU time, user + system, which another
program on the machine disturbs less), the ratios, and checks that the outputs agree.

usage: compare_filters.py PATH/TO/nimbra-text [MEGABYTES (default 50)] [--runs N] [--null]
"""

import argparse
import os
import resource
import subprocess
import sys
import tempfile
import time

from compare_with_python import ENGLISH, PYTHON_EXPLAIN, PYTHON_LAYOUT, UKRAINIAN, chat_text


def sed_script():
    def escape(text):
        return text.replace("\\", "\\\\").replace("/", "\\/")

    return f"y/{escape(ENGLISH)}/{escape(UKRAINIAN)}/"


def measure(command, destination, runs, env=None):
    """Best wall and best CPU seconds of `runs` runs of `command` writing to `destination`."""
    best_wall = best_cpu = None
    with open(destination, "wb") as out:  # a first run, not counted, warms the caches
        subprocess.run(command, stdout=out, check=True, env=env)
    for _ in range(runs):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        with open(destination, "wb") as out:
            start = time.perf_counter()
            subprocess.run(command, stdout=out, check=True, env=env)
            wall = time.perf_counter() - start
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        best_wall = wall if best_wall is None else min(best_wall, wall)
        best_cpu = cpu if best_cpu is None else min(best_cpu, cpu)
    return best_wall, best_cpu


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("tool")
    parser.add_argument("megabytes", nargs="?", type=float, default=50)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--null", action="store_true", help="write to /dev/null, not to files")
    args = parser.parse_args()
    tool = os.path.abspath(args.tool)
    utf8_env = dict(os.environ, LC_ALL="C.UTF-8")

    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "chat.txt")
        with open(source, "wb") as f:
            f.write(chat_text(int(args.megabytes * 1_000_000)))
        os.sync()  # the file's writeback must not fall into the first measurements
        size = os.path.getsize(source)

        def out(name):
            return os.devnull if args.null else os.path.join(work, name)

        commands = {
            "nimbra-text layout": ([tool, "layout", source], None, "layout.nimbra"),
            "Python str.translate": ([sys.executable, "-c", PYTHON_LAYOUT, source], None,
                                     "layout.python"),
            "sed y/…/…/": (["sed", sed_script(), source], utf8_env, "layout.sed"),
            "nimbra-text explain": ([tool, "explain", source], None, "explain.nimbra"),
            "Python str.replace": ([sys.executable, "-c", PYTHON_EXPLAIN, source], None,
                                   "explain.python"),
            "cat": (["cat", source], None, "copy.cat"),
        }
        times = {}
        for name, (command, env, output) in commands.items():
            times[name] = measure(command, out(output), args.runs, env)

        print(f"input: {size / 1e6:.1f} MB of chat-like UTF-8; output to "
              f"{'/dev/null' if args.null else 'files in ' + work}; best of {args.runs} runs")
        print(f"{'command':<22} {'wall':>8} {'cpu':>8}")
        for name, (wall, cpu) in times.items():
            print(f"{name:<22} {wall:>7.3f}s {cpu:>7.3f}s")

        def ratio(slow, fast):
            return times[slow][0] / times[fast][0], times[slow][1] / max(times[fast][1], 1e-3)

        print(f"{'comparison':<44} {'wall':>7} {'cpu':>7}  target")
        rows = [
            ("layout: Python / nimbra-text", ratio("Python str.translate", "nimbra-text layout"),
             ">= 20x"),
            ("explain: Python / nimbra-text", ratio("Python str.replace", "nimbra-text explain"),
             ">= 20x"),
            ("layout: sed / nimbra-text", ratio("sed y/…/…/", "nimbra-text layout"), ">= 30x"),
            ("layout: nimbra-text / cat", ratio("nimbra-text layout", "cat"), "<= 4x"),
            ("explain: nimbra-text / cat", ratio("nimbra-text explain", "cat"), ""),
        ]
        for label, (wall, cpu), target in rows:
            print(f"{label:<44} {wall:>6.1f}x {cpu:>6.1f}x  {target}")

        failed = False
        if not args.null:
            def same(a, b):
                with open(out(a), "rb") as x, open(out(b), "rb") as y:
                    return x.read() == y.read()

            for a, b in (("layout.nimbra", "layout.python"), ("layout.nimbra", "layout.sed"),
                         ("explain.nimbra", "explain.python")):
                ok = same(a, b)
                failed |= not ok
                print(f"{a} and {b}: {'identical' if ok else 'DIFFERENT'}")
        sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
