#!/usr/bin/env bash
# Builds the Debian package nimbra_<version>_<arch>.deb (and beside it nimbra-fcitx5, the fcitx5
# addon) with dpkg-buildpackage and debhelper from a clean copy of the source tree in
# build/package/, checks them with lintian, and prints nimbra's .deb's path on its last line. It says what it is doing in a few lines, each with the time it took; the
# build's output goes to a log, shown only when the build fails.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD

elapsed() { # start-seconds: "42 s" or "3 min 05 s" since then
    local s=$((SECONDS - $1))
    if ((s < 60)); then echo "$s s"; else printf '%d min %02d s\n' $((s / 60)) $((s % 60)); fi
}

echo "Checking the Debian packages that packaging needs (scripts/debian-packages*.txt)..."
scripts/ensure-deps.sh run package

# One version for the project and the package: CMake's project() and debian/changelog.
version=$(sed -n 's/^project(NIMBRA VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
changelog_version=$(dpkg-parsechangelog -S Version)
if [ -z "$version" ] || [ "$version" != "$changelog_version" ]; then
    echo "package.sh: CMakeLists.txt says version '$version' but debian/changelog says" \
        "'$changelog_version': add a changelog entry (dch -v $version)" >&2
    exit 1
fi

out=$root/build/package
src=$out/nimbra-$version
rm -rf "$out"
mkdir -p "$src"
# The files git knows or would add (no build trees, nothing ignored); a plain copy without git.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard |
        tar --null --files-from=- --ignore-failed-read -cf - | tar -xf - -C "$src"
else
    tar --exclude=./build --exclude=./.git -cf - . | tar -xf - -C "$src"
fi

start=$SECONDS
printf 'Building nimbra %s with dpkg-buildpackage (2 to 10 minutes on two cores; log: %s)... ' \
    "$version" "build/package/build.log"
if ! (cd "$src" && dpkg-buildpackage -b --no-sign -j"$(nproc)") >"$out/build.log" 2>&1; then
    echo "failed after $(elapsed "$start")"
    tail -n 60 "$out/build.log" >&2
    echo "package.sh: dpkg-buildpackage failed; the whole log is $out/build.log" >&2
    exit 1
fi
elapsed "$start"
deb=$out/nimbra_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "package.sh: $deb was not built" >&2; exit 1; }
# The fcitx5 addon's package, built beside it.
addon_deb=$out/nimbra-fcitx5_${version}_$(dpkg --print-architecture).deb
[ -f "$addon_deb" ] || { echo "package.sh: $addon_deb was not built" >&2; exit 1; }

# lintian warns when run by root; what it reads here is a package built a moment ago, so a root
# shell (as on a fresh machine) may run it as it is.
lintian_options=(--fail-on error)
[ "$(id -u)" -ne 0 ] || lintian_options+=(--allow-root)
echo "Checking it with lintian (its findings, if any, follow)..."
lintian "${lintian_options[@]}" "$deb" "$addon_deb"
echo "$deb"
