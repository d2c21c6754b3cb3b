#!/usr/bin/env bash
# Builds and runs every test: the plain build, the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a bounded libFuzzer run over the text engines; then builds the
# Debian package, checks it with lintian, and runs the programs unpacked from it.
#
# It prints one line for each stage with the time it took, and of ctest's output the failures
# (each with its output) and the closing summary. Everything else goes to logs in the build
# tree, named on the stage's line; a failed build shows the end of its log.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

elapsed() { # start-seconds: "42 s" or "3 min 05 s" since then
    local s=$((SECONDS - $1))
    if ((s < 60)); then echo "$s s"; else printf '%d min %02d s\n' $((s / 60)) $((s % 60)); fi
}

# ctest's output without the lines of tests that passed: what is left is every test that failed,
# timed out or was skipped, with its output, and the summary. Where ctest shows every test's
# output as it runs (the fuzz preset), a test's lines ("N: ...") are kept back and shown only
# when it does not pass.
ctest_summary() {
    awk '
        function show(line) {
            for (; blanks > 0 && shown; blanks--) print ""
            print line; fflush(); shown = 1; blanks = 0
        }
        # blank lines are shown only between two lines that are
        /^$/ { blanks++; next }
        /^Test project / || /^ *Start +[0-9]+: / || /^test [0-9]+$/ { blanks = 0; next }
        # what ctest says of itself before the tests when it shows every output
        /^UpdateCTestConfiguration / || /^(Done c|C)onstructing a list of tests$/ ||
        /^Updating test list for fixtures$/ || /^Added [0-9]+ tests to meet fixture/ ||
        /^Checking test dependency graph/ { blanks = 0; next }
        match($0, /^[0-9]+: /) {
            n = substr($0, 1, RLENGTH - 2)
            held[n] = held[n] $0 "\n"
            blanks = 0
            next
        }
        match($0, /^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: /) {
            n = $0; sub(/^[^#]*#/, "", n); sub(/:.*/, "", n)
            if ($0 ~ / Passed +[0-9.]+ sec$/) { delete held[n]; blanks = 0; next }
            blanks = 0
            printf "%s", held[n]; delete held[n]
        }
        { show($0) }
    '
}

echo "Checking the Debian packages the tests need (scripts/debian-packages*.txt)..."
scripts/ensure-deps.sh run package test

for preset in dev asan fuzz; do
    dir=build/$preset
    mkdir -p "$dir"
    start=$SECONDS
    printf '%s: configuring and building (log: %s)... ' "$preset" "$dir/build.log"
    if ! { cmake --preset "$preset" && cmake --build --preset "$preset"; } >"$dir/build.log" 2>&1; then
        echo "failed after $(elapsed "$start")"
        tail -n 40 "$dir/build.log" >&2
        echo "test.sh: $preset: the build failed; the whole log is $dir/build.log" >&2
        exit 1
    fi
    elapsed "$start"
    echo "$preset: running the tests (every test's output: $dir/ctest.log)"
    start=$SECONDS
    if ! ctest --preset "$preset" 2>&1 | tee "$dir/ctest.log" | ctest_summary; then
        echo "test.sh: $preset: tests failed after $(elapsed "$start"); every test's output is in $dir/ctest.log" >&2
        exit 1
    fi
    echo "$preset: tests passed in $(elapsed "$start")"
done

start=$SECONDS
echo "package: building and checking the Debian package"
scripts/package.sh | tee build/package.log
deb=$(tail -n 1 build/package.log)
echo "package: checking the package as a user gets it (log: build/package-check.log)"
if ! tests/package/check_package.sh "$deb" >build/package-check.log 2>&1; then
    grep -v '^PASS  ' build/package-check.log >&2
    exit 1
fi
tail -n 1 build/package-check.log
echo "package: done in $(elapsed "$start")"
