#!/usr/bin/env bash
# Builds NIMBRA (the window and nimbra-text, no tests) and starts the window.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "scripts/run.sh: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set): run it from a graphical desktop session" >&2
    exit 1
fi
scripts/ensure-deps.sh run
cmake --preset release >/dev/null
cmake --build --preset release
exec build/release/app/nimbra "$@"
