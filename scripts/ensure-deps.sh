#!/usr/bin/env bash
# Installs the Debian packages of the given lists that are not installed yet.
# Usage: ensure-deps.sh [LIST...]   LIST names a list in scripts/: run (debian-packages.txt,
# the default: building and running), package (debian-packages-package.txt: the Debian package
# and its checks), test (debian-packages-test.txt: tests, benchmarks and fuzzing) or bench
# (debian-packages-bench.txt: the peers run beside NIMBRA for side-by-side figures) or desktops
# (debian-packages-desktops.txt: the compositors of the headless desktop scripts in tests/desktops/).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

lists=()
for name in "${@:-run}"; do
    case $name in
        run) lists+=("$here/debian-packages.txt") ;;
        package) lists+=("$here/debian-packages-package.txt") ;;
        test) lists+=("$here/debian-packages-test.txt") ;;
        bench) lists+=("$here/debian-packages-bench.txt") ;;
        desktops) lists+=("$here/debian-packages-desktops.txt") ;;
        *) echo "ensure-deps.sh: unknown list '$name' (run, package, test, bench or desktops)" >&2; exit 2 ;;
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

# apt's own output goes to a log, shown only when it fails: a fresh machine installs a few hundred
# packages, and their lines would bury what the scripts say. sudo asks on the terminal as usual.
log_dir="$here/../build"
mkdir -p "$log_dir"
log="$log_dir/apt.log"
printf 'Installing the missing Debian packages (%s; log: build/apt.log)... ' "${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi
# On a shared machine another apt may hold the package lock: wait for it (up to ten minutes)
# rather than fail at once.
wait_lock=(-o DPkg::Lock::Timeout=600)
start=$SECONDS
if ! { "${sudo[@]}" apt-get "${wait_lock[@]}" update -qq &&
       DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "${wait_lock[@]}" install -y -qq \
           --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
    echo "failed"
    tail -n 30 "$log" >&2
    echo "ensure-deps.sh: installing the packages failed; the whole log is build/apt.log" >&2
    exit 1
fi
echo "$((SECONDS - start)) s"
