#!/usr/bin/env bash
# Builds the picture generator (tools/imggen) into build/imggen, redraws the PNG files in img/ and
# the icon theme sizes of the application icon in packaging/icons/.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
cmake -S tools/imggen -B build/imggen -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/imggen
QT_QPA_PLATFORM=offscreen build/imggen/imggen img
QT_QPA_PLATFORM=offscreen build/imggen/imggen --icons packaging/icons
