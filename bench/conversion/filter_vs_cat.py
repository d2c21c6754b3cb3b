#!/usr/bin/env python3
"""nimbra-text layout against cat, whole processes timed from outside.

Writes the generated chat text of compare_with_python.py (50 MB by default) to a temporary file,
then runs each command on it in turn, round after round: nimbra-text layout with every build
given, and cat. Each command writes into a pipe that another `cat` empties into /dev/null (a
reader as quick as the writers, so that neither waits long on the other). A run's CPU time is the user + system time the kernel accounted to the
finished child (wait4), its wall time a monotonic clock read before the start and after the
child is reaped. Each run's ratio to cat is taken against the cat run of the same round, so that
the machine's changing load touches both alike. Prints min and median of each.

With --pin, the commands and their reader share one processor: the pipe's pages stay in its
caches, and the figures vary far less with the load of the other processors.

usage: filter_vs_cat.py [--runs N] [--megabytes M] [--pin CPU] NIMBRA_TEXT [NIMBRA_TEXT ...]
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare_with_python import chat_text  # noqa: E402


def run_once(argv, pin):
    """CPU and wall seconds of one run of argv, its output emptied from a pipe by `cat`."""
    read_end, write_end = os.pipe()
    # posix_spawn runs no Python in the child, so its accounted time is the command's own; the
    # processor mask is inherited, set here just for the two spawns.
    allowed = os.sched_getaffinity(0)
    if pin is not None:
        os.sched_setaffinity(0, {pin})
    with open(os.devnull, "wb") as null:
        reader = subprocess.Popen(["cat"], stdin=read_end, stdout=null)
    os.close(read_end)
    start = time.perf_counter()
    pid = os.posix_spawnp(argv[0], argv, os.environ,
                          file_actions=[(os.POSIX_SPAWN_DUP2, write_end, 1)])
    os.sched_setaffinity(0, allowed)
    os.close(write_end)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    reader.wait()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{argv[0]} failed: {status}")
    return usage.ru_utime + usage.ru_stime, wall


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--megabytes", type=int, default=50)
    parser.add_argument("--pin", type=int,
                        help="run the commands and the reader on this processor only")
    parser.add_argument("builds", nargs="+", help="nimbra-text programs to compare")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "chat.txt")
        with open(path, "wb") as out:
            out.write(chat_text(args.megabytes * 1_000_000))
        commands = {build: [build, "layout", path] for build in args.builds}
        commands["cat"] = ["cat", path]
        for argv in commands.values():  # warm-up, and the file into the page cache
            run_once(argv, args.pin)
        times = {name: [] for name in commands}
        for _ in range(args.runs):
            for name, argv in commands.items():
                times[name].append(run_once(argv, args.pin))

    print(f"{args.megabytes} MB, {args.runs} runs of each in turn, "
          f"load average {os.getloadavg()[0]:.1f}")
    print(f"{'command':<40} {'CPU min/median ms':>18} {'wall min/median ms':>19} "
          f"{'CPU / cat min/median':>21} {'wall / cat median':>18}")
    cat = times["cat"]
    for name, runs in times.items():
        cpu = [c for c, _ in runs]
        wall = [w for _, w in runs]
        line = (f"{name:<40} {min(cpu) * 1e3:8.1f} {statistics.median(cpu) * 1e3:8.1f}  "
                f"{min(wall) * 1e3:8.1f} {statistics.median(wall) * 1e3:8.1f}")
        if name != "cat":
            cpu_ratio = [c / max(k, 1e-6) for (c, _), (k, _) in zip(runs, cat)]
            wall_ratio = [w / k for (_, w), (_, k) in zip(runs, cat)]
            line += (f"  {min(cpu_ratio):9.2f} {statistics.median(cpu_ratio):9.2f}"
                     f"  {statistics.median(wall_ratio):16.2f}")
        print(line)


if __name__ == "__main__":
    main()
