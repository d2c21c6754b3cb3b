#!/usr/bin/env bash
# Builds and runs every test: the plain build, the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a bounded libFuzzer run over the text engines; then builds the
# Debian package, checks it with lintian, and runs the programs unpacked from it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/ensure-deps.sh run package test

for preset in dev asan fuzz; do
    echo "=== ${preset} ==="
    cmake --preset "$preset"
    cmake --build --preset "$preset"
    ctest --preset "$preset"
done

echo "=== package ==="
scripts/package.sh | tee build/package.log
tests/package/check_package.sh "$(tail -n 1 build/package.log)"
