#!/usr/bin/env bash
# Builds NIMBRA's programs (the window, nimbra-text and nimbra-fix; no tests) and starts the
# window. It says what it is doing in a few lines; the compiler's output goes to a log, shown only
# when the build fails.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "scripts/run.sh: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set): run it from a graphical desktop session" >&2
    exit 1
fi

echo "Checking the Debian packages NIMBRA needs (scripts/debian-packages.txt)..."
scripts/ensure-deps.sh run

log=build/run.log
mkdir -p build
echo "Building NIMBRA in build/release (about a minute the first time, seconds after that; log: $log)..."
if ! { cmake --preset release && cmake --build --preset release; } >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "scripts/run.sh: the build failed; the whole log is $log" >&2
    exit 1
fi

echo "Starting the NIMBRA window. It prints its width, 800, when it appears; close it to end."
exec build/release/app/nimbra "$@"
