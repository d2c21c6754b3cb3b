#!/usr/bin/env bash
# Builds the Debian package nimbra_<version>_<arch>.deb with dpkg-buildpackage and debhelper from
# a clean copy of the source tree in build/package/, checks it with lintian, and prints the .deb's
# path on its last line.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD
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

echo "Building the Debian package in $out (log: $out/build.log)"
if ! (cd "$src" && dpkg-buildpackage -b --no-sign -j"$(nproc)") >"$out/build.log" 2>&1; then
    tail -n 60 "$out/build.log" >&2
    echo "package.sh: dpkg-buildpackage failed; the whole log is $out/build.log" >&2
    exit 1
fi
deb=$out/nimbra_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "package.sh: $deb was not built" >&2; exit 1; }

echo "lintian:"
lintian --fail-on error "$deb"
echo "$deb"
