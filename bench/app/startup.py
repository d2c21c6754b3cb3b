#!/usr/bin/env python3
"""Start-up of the NIMBRA window against the same window in Qt's own widgets and the smallest one.

Runs nimbra_startup_probe, plain_widgets_probe and minimal_window_probe as whole processes, in
turn, each exiting right after its window's first frame, on the offscreen platform and on a
private Xvfb server when Xvfb is installed. With --before DIR, the nimbra_startup_probe of another
build (an older version) runs in the same turns, so a change is measured side by side. Prints the
minimum and median CPU time (user + system), wall time and peak RSS of each; NIMBRA's CPU time
and peak memory against the same widgets (run by run, then the median), its wall time against the
smallest window; and the median time at which each start-up phase was reached (the probes report
them on stderr).

Usage: startup.py [--bin-dir DIR] [--before DIR] [--runs N] [--warmup N]
                  [--platform offscreen|xvfb|all]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path

TARGET_RATIO = 1.5  # wall time against the smallest window
TARGET_EXTRA_MIB = 15.0
TARGET_CPU_RATIO = 1.15  # CPU time against the same widgets
TARGET_SAME_WIDGETS_EXTRA_MIB = 4.0
PROBES = ("nimbra_startup_probe", "plain_widgets_probe", "minimal_window_probe")
BEFORE = "before"  # the label of --before's nimbra_startup_probe
PHASES = ("main", "qapplication", "built", "shown", "painted", "torn_down")


def run_once(binary, env):
    """Runs one probe to completion; returns (wall seconds, CPU seconds, peak RSS KiB, phase
    offsets in s)."""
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
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss, phases


def measure(binaries, env, runs, warmup):
    """Runs each probe of `binaries` (label: path) `runs` times in turn, after `warmup` runs."""
    names = tuple(binaries)
    results = {name: {"wall": [], "cpu": [], "rss": [], "phases": []} for name in names}
    for _ in range(warmup):
        for name in names:
            run_once(binaries[name], env)
    for i in range(runs):
        # Alternate the order so no probe always runs right after the same other one.
        order = names if i % 2 == 0 else tuple(reversed(names))
        for name in order:
            wall, cpu, rss, phases = run_once(binaries[name], env)
            results[name]["wall"].append(wall)
            results[name]["cpu"].append(cpu)
            results[name]["rss"].append(rss)
            results[name]["phases"].append(phases)
    return results


def quartiles(values):
    q = statistics.quantiles(values, n=4, method="inclusive")
    return q[0], q[2]


def verdict(ok):
    return "met" if ok else "MISSED"


def report(label, results, runs):
    names = tuple(results)
    print(f"\n== {label}: {runs} runs each, in turn; min / median")
    for name in names:
        r = results[name]
        print(f"  {name:22s} CPU {min(r['cpu']) * 1e3:6.1f} / {statistics.median(r['cpu']) * 1e3:6.1f} ms"
              f"   wall {min(r['wall']) * 1e3:6.1f} / {statistics.median(r['wall']) * 1e3:6.1f} ms"
              f"   peak RSS {min(r['rss']) / 1024:5.1f} / {statistics.median(r['rss']) / 1024:5.1f} MiB")
    plain, minimal = results["plain_widgets_probe"], results["minimal_window_probe"]
    for name in (n for n in ("nimbra_startup_probe", BEFORE) if n in results):
        r = results[name]
        # Run by run: the runs of one turn met the same load.
        cpu = sorted(a / b for a, b in zip(r["cpu"], plain["cpu"]) if b > 0)
        extra = statistics.median(r["rss"]) / 1024 - statistics.median(plain["rss"]) / 1024
        ratio = statistics.median(cpu) if cpu else float("nan")
        print(f"  {name}: CPU against the same widgets {cpu[0] if cpu else float('nan'):.2f}x min,"
              f" {ratio:.2f}x median (target at most {TARGET_CPU_RATIO}x:"
              f" {verdict(ratio <= TARGET_CPU_RATIO)});"
              f" peak memory {extra:+.1f} MiB (target at most +{TARGET_SAME_WIDGETS_EXTRA_MIB:.0f}:"
              f" {verdict(extra <= TARGET_SAME_WIDGETS_EXTRA_MIB)})")
        wall = statistics.median(r["wall"]) / statistics.median(minimal["wall"])
        extra_minimal = (statistics.median(r["rss"]) - statistics.median(minimal["rss"])) / 1024
        print(f"  {' ' * len(name)}  wall against the smallest window {wall:.2f}x"
              f" (target at most {TARGET_RATIO}x: {verdict(wall <= TARGET_RATIO)});"
              f" peak memory {extra_minimal:+.1f} MiB (target at most {TARGET_EXTRA_MIB:.0f}:"
              f" {verdict(extra_minimal <= TARGET_EXTRA_MIB)})")
    print("  median time since spawn at each phase (ms):")
    phases = PHASES + ("reaped",)
    print("    " + " ".join(f"{n:>12s}" for n in ("",) + phases))
    for name in names:
        cells = []
        for phase in phases:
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
    parser.add_argument("--before", type=Path,
                        help="directory holding an older build's nimbra_startup_probe, run in turn")
    parser.add_argument("--runs", type=int, default=20, help="measured runs of each probe")
    parser.add_argument("--warmup", type=int, default=2, help="unmeasured runs of each probe")
    parser.add_argument("--platform", choices=("offscreen", "xvfb", "all"), default="all")
    args = parser.parse_args()
    binaries = {name: str(args.bin_dir / name) for name in PROBES}
    if args.before is not None:
        binaries[BEFORE] = str(args.before / PROBES[0])
    for path in binaries.values():
        if not os.access(path, os.X_OK):
            sys.exit(f"{path} not found: build the targets {' '.join(PROBES)}")

    base_env = {k: v for k, v in os.environ.items()
                if k not in ("QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY")}
    base_env.setdefault("XDG_RUNTIME_DIR", f"/tmp/runtime-{os.getuid()}")
    Path(base_env["XDG_RUNTIME_DIR"]).mkdir(mode=0o700, exist_ok=True)
    print(f"probes from {args.bin_dir}; {os.cpu_count()} CPUs")

    if args.platform in ("offscreen", "all"):
        env = dict(base_env, QT_QPA_PLATFORM="offscreen")
        report("offscreen", measure(binaries, env, args.runs, args.warmup), args.runs)

    if args.platform in ("xvfb", "all"):
        if shutil.which("Xvfb") is None:
            print("\n== xvfb: skipped, Xvfb is not installed")
        else:
            xvfb, display = start_xvfb()
            try:
                env = dict(base_env, QT_QPA_PLATFORM="xcb", DISPLAY=display)
                report(f"xvfb ({display})", measure(binaries, env, args.runs, args.warmup),
                       args.runs)
            finally:
                xvfb.terminate()
                xvfb.wait()


if __name__ == "__main__":
    main()
