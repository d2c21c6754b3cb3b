#!/usr/bin/env python3
"""Start-up of the NIMBRA window against the smallest Qt Widgets window.

Runs nimbra_startup_probe and minimal_window_probe as whole processes, alternately, each exiting
right after its window's first frame, on the offscreen platform and on a private Xvfb server when
Xvfb is installed. Prints the median wall time and median peak RSS of each, the ratio of wall
times and the difference in peak memory, and the median time at which each start-up phase was
reached (the probes report them on stderr).

Usage: startup.py [--bin-dir DIR] [--runs N] [--warmup N] [--platform offscreen|xvfb|all]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path

TARGET_RATIO = 1.5
TARGET_EXTRA_MIB = 15.0
PROBES = ("nimbra_startup_probe", "minimal_window_probe")
PHASES = ("main", "qapplication", "built", "shown", "painted", "torn_down")


def run_once(binary, env):
    """Runs one probe to completion; returns (wall seconds, peak RSS KiB, phase offsets in s)."""
    err_r, err_w = os.pipe()
    actions = [
        (os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0),
        (os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),  # the window prints its width
        (os.POSIX_SPAWN_DUP2, err_w, 2),
        (os.POSIX_SPAWN_CLOSE, err_r),
    ]
    env = dict(env)
    start = time.monotonic_ns()
    env["NIMBRA_PROBE_SPAWN_NS"] = str(start)
    pid = os.posix_spawn(binary, [binary], env, file_actions=actions)
    os.close(err_w)
    with os.fdopen(err_r, "r", errors="replace") as err:
        stderr = err.read()
    _, status, usage = os.wait4(pid, 0)
    wall = (time.monotonic_ns() - start) / 1e9
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit(f"{os.path.basename(binary)} failed with status {code}:\n{stderr}")
    phases = {}
    for line in stderr.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[0] == "probe-phase":
            phases[parts[1]] = int(parts[2]) / 1e9
    phases["reaped"] = wall
    return wall, usage.ru_maxrss, phases


def measure(bin_dir, env, runs, warmup):
    binaries = {name: str(bin_dir / name) for name in PROBES}
    results = {name: {"wall": [], "rss": [], "phases": []} for name in PROBES}
    for _ in range(warmup):
        for name in PROBES:
            run_once(binaries[name], env)
    for i in range(runs):
        # Alternate the order so neither probe always runs right after the other.
        order = PROBES if i % 2 == 0 else tuple(reversed(PROBES))
        for name in order:
            wall, rss, phases = run_once(binaries[name], env)
            results[name]["wall"].append(wall)
            results[name]["rss"].append(rss)
            results[name]["phases"].append(phases)
    return results


def quartiles(values):
    q = statistics.quantiles(values, n=4, method="inclusive")
    return q[0], q[2]


def report(label, results, runs):
    nimbra, minimal = (results[name] for name in PROBES)
    print(f"\n== {label}: {runs} runs each, alternating; medians (interquartile range)")
    for name in PROBES:
        wall, rss = results[name]["wall"], results[name]["rss"]
        lo, hi = quartiles(wall)
        print(f"  {name:22s} wall {statistics.median(wall) * 1e3:7.1f} ms"
              f" ({lo * 1e3:.1f}-{hi * 1e3:.1f})"
              f"   peak RSS {statistics.median(rss) / 1024:6.1f} MiB"
              f" ({min(rss) / 1024:.1f}-{max(rss) / 1024:.1f})")
    ratio = statistics.median(nimbra["wall"]) / statistics.median(minimal["wall"])
    extra = (statistics.median(nimbra["rss"]) - statistics.median(minimal["rss"])) / 1024
    print(f"  wall-time ratio NIMBRA / minimal: {ratio:.2f}x"
          f"  (target at most {TARGET_RATIO}x: {'met' if ratio <= TARGET_RATIO else 'MISSED'})")
    print(f"  extra peak memory of NIMBRA:      {extra:+.1f} MiB"
          f" (target at most {TARGET_EXTRA_MIB:.0f} MiB:"
          f" {'met' if extra <= TARGET_EXTRA_MIB else 'MISSED'})")
    print("  median time since spawn at each phase (ms):")
    names = PHASES + ("reaped",)
    print("    " + " ".join(f"{n:>12s}" for n in ("",) + names))
    for name in PROBES:
        cells = []
        for phase in names:
            values = [p[phase] for p in results[name]["phases"] if phase in p]
            cells.append(f"{statistics.median(values) * 1e3:12.1f}" if values else f"{'-':>12s}")
        print(f"    {name[:12]:>12s} " + " ".join(cells))


def start_xvfb():
    """Starts Xvfb on a display number it picks itself; returns (process, ':N')."""
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
        pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as pipe:
        number = pipe.readline().strip()  # written once the server accepts connections
    if not number:
        xvfb.kill()
        xvfb.wait()
        sys.exit("Xvfb did not start")
    return xvfb, f":{number}"


def main():
    here = Path(__file__).resolve().parent
    default_bin = here.parents[1] / "build" / "bench-app" / "bench" / "app"
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin-dir", type=Path, default=default_bin,
                        help=f"directory holding the probes (default: {default_bin})")
    parser.add_argument("--runs", type=int, default=20, help="measured runs of each probe")
    parser.add_argument("--warmup", type=int, default=2, help="unmeasured runs of each probe")
    parser.add_argument("--platform", choices=("offscreen", "xvfb", "all"), default="all")
    args = parser.parse_args()
    for name in PROBES:
        if not os.access(args.bin_dir / name, os.X_OK):
            sys.exit(f"{args.bin_dir / name} not found: build the targets {' '.join(PROBES)}")

    base_env = {k: v for k, v in os.environ.items()
                if k not in ("QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY")}
    base_env.setdefault("XDG_RUNTIME_DIR", f"/tmp/runtime-{os.getuid()}")
    Path(base_env["XDG_RUNTIME_DIR"]).mkdir(mode=0o700, exist_ok=True)
    print(f"probes from {args.bin_dir}; {os.cpu_count()} CPUs")

    if args.platform in ("offscreen", "all"):
        env = dict(base_env, QT_QPA_PLATFORM="offscreen")
        report("offscreen", measure(args.bin_dir, env, args.runs, args.warmup), args.runs)

    if args.platform in ("xvfb", "all"):
        if shutil.which("Xvfb") is None:
            print("\n== xvfb: skipped, Xvfb is not installed")
        else:
            xvfb, display = start_xvfb()
            try:
                env = dict(base_env, QT_QPA_PLATFORM="xcb", DISPLAY=display)
                report(f"xvfb ({display})", measure(args.bin_dir, env, args.runs, args.warmup),
                       args.runs)
            finally:
                xvfb.terminate()
                xvfb.wait()


if __name__ == "__main__":
    main()
