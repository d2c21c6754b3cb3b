#!/usr/bin/env bash
# Builds NIMBRA and starts the window.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/ensure-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target nimbra
exec build/dev/app/nimbra "$@"
