#!/usr/bin/env bash
# Installs the Debian packages of the given lists that are not installed yet.
# Usage: ensure-deps.sh [LIST...]   LIST names a list in scripts/: run (debian-packages.txt,
# the default: building and running), package (debian-packages-package.txt: the Debian package
# and its checks) or test (debian-packages-test.txt: tests, benchmarks and fuzzing).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

lists=()
for name in "${@:-run}"; do
    case $name in
        run) lists+=("$here/debian-packages.txt") ;;
        package) lists+=("$here/debian-packages-package.txt") ;;
        test) lists+=("$here/debian-packages-test.txt") ;;
        *) echo "ensure-deps.sh: unknown list '$name' (run, package or test)" >&2; exit 2 ;;
    esac
done

mapfile -t wanted < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' "${lists[@]}" | grep -v '^$')
missing=()
for pkg in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$pkg")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing Debian packages: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
