#!/usr/bin/env bash
# nimbra-auto's IBus engine on KWin 5.27, headless, set up as docs/wayland.md says for KDE: IBus
# as KWin's input method through IBus's Wayland bridge (ibus-wayland), so GTK 4 and Qt programs
# reach the engine through KWin's text input, with no GTK_IM_MODULE or QT_IM_MODULE. Physical
# keys come through KWin's fake-input protocol (fake_keys, built here), which KWin grants by a
# desktop entry. In a GTK 4 entry and a Qt field: repair as you type on us (BackSpace and the
# repair key right behind the first repair in a field), English left alone on ua, the repair key
# on the line and again, and on a selection; a password entry left as typed.
# Screenshots through KWin's ScreenShot2 into NIMBRA_KWIN_SCREENSHOTS (default: the scratch
# folder, gone at the end).
# Run by hand, not by ctest: KWin and its packages are heavy (scripts/ensure-deps.sh test desktops).
# Usage: tests/desktops/kwin.sh [BUILD_DIR [--bench RUN_BENCH_OPTION...]]
#   BUILD_DIR: default build/dev, built with its tests. --bench: instead of the cases, the
#   repair-as-you-type benchmark's typist (bench/auto/run_bench.py, its program nimbra-auto-ibus)
#   through the engine on this KWin, into its GTK 3 field; figures as run_bench.py prints them.
# Exit status 77 (skipped) when KWin, IBus's bridge or GTK 4's bindings are missing, or KWin does
# not start.
# $work and $field_py come from the shared parts; the conditions are called through wait_until.
# shellcheck disable=SC2154,SC2317
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
e2e=$here/../e2e
build=$(cd "${1:-$here/../../build/dev}" && pwd) || { echo "no build tree ${1:-build/dev}"; exit 2; }
bench_options=()
if [ "${2:-}" = --bench ]; then
    bench_options=("${@:3}")
fi
component_dir=$build/auto/ibus/component
qt_field=$build/tests/e2e/fix_field
# shellcheck source-path=SCRIPTDIR source=../e2e/lib.sh
source "$e2e/lib.sh"
# shellcheck source-path=SCRIPTDIR source=../e2e/ibus_lib.sh
source "$e2e/ibus_lib.sh"
# shellcheck source-path=SCRIPTDIR source=../e2e/wayland_lib.sh
source "$e2e/wayland_lib.sh"
require_tools kwin_wayland kbuildsycoca5 ibus-daemon ibus dbus-run-session g++ pkg-config convert
[ -x /usr/libexec/ibus-wayland ] || { echo "SKIP: ibus-wayland is not installed"; exit 77; }
if [ ! -x "$qt_field" ] || [ ! -d "$component_dir" ]; then
    echo "SKIP: $build lacks fix_field or the engine's component"
    exit 77
fi
/usr/bin/python3 -c 'import gi; gi.require_version("Gtk", "4.0")' 2>/dev/null ||
    { echo "SKIP: gir1.2-gtk-4.0 is not installed"; exit 77; }
# The engine's dictionaries: the cache the tests fill (ctest's dictionary_cache), else built anew
# in the scratch folder.
dictionary_cache=$build/test-cache
run_unprivileged "$@"
enter_private_session "$@"
begin_test "auto kwin"

# shellcheck disable=SC2317 # called from lib.sh on exit
stop_programs() {
    stop_field
    stop_typist
    [ -n "${kwin_pid:-}" ] && kill "$kwin_pid" 2>/dev/null
    wait "${kwin_pid:-}" 2>/dev/null
    stop_ibus
}
# shellcheck disable=SC2317 # called by fail_now
explain_failure() {
    echo "--- kwin:"
    grep -v 'XKB: ' "$work/kwin.log" | tail -n 10
    echo "--- ibus-daemon and the engine:"
    tail -n 20 "$work/ibus.log"
    echo "--- the field:"
    tail -n 5 "$work/field.log" 2>/dev/null
}

export HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 GTK_A11Y=none
unset GTK_IM_MODULE QT_IM_MODULE DISPLAY WAYLAND_DISPLAY
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME/applications" "$work/cache"
[ -r "$dictionary_cache" ] && [ -x "$dictionary_cache" ] || dictionary_cache=$work/cache

# The daemon first, on its own address, which KWin's bridge and the fields then share. It names
# the file that tells its address after the Wayland display: Qt's IBus module reads only that
# file (never IBUS_ADDRESS), under the display it runs on.
WAYLAND_DISPLAY=nimbra-kwin XDG_CACHE_HOME=$dictionary_cache start_ibus "$component_dir"
IBUS_ADDRESS=$(ibus address) || fail_now "ibus-daemon gives no address"
export IBUS_ADDRESS

# KWin grants fake input only to a program whose desktop entry names the interface (the program
# found by its executable's path); KWin reads the entries from ksycoca.
read -ra wayland_flags < <(pkg-config --cflags --libs wayland-client xkbcommon)
g++ -std=c++20 -O1 -I "$here/../.." -o "$work/fake_keys" "$here/fake_keys.cpp" \
    "$e2e/key_steps.cpp" "${wayland_flags[@]}" 2>"$work/build.log" ||
    fail_now "fake_keys does not build: $(cat "$work/build.log")"
cat >"$XDG_DATA_HOME/applications/nimbra-fake-keys.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=NIMBRA's test typist
Exec=$work/fake_keys
NoDisplay=true
X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input
DESKTOP
XDG_CACHE_HOME=$work/cache kbuildsycoca5 >"$work/sycoca.log" 2>&1 ||
    fail_now "kbuildsycoca5 failed: $(tail -n 3 "$work/sycoca.log")"

# IBus's bridge as KWin's input method, as the desktop entry of the KDE set-up starts it (the
# daemon is up already).
printf '#!/bin/sh\nexec /usr/libexec/ibus-wayland\n' >"$work/ibus-wayland.sh"
chmod +x "$work/ibus-wayland.sh"
printf '[Wayland]\nVirtualKeyboardEnabled=true\n' >"$XDG_CONFIG_HOME/kwinrc"
# KWin's keyboard: us, with Caps Lock giving ISO_First_Group and Shift+Caps Lock the last, the
# keys that set the engine's layout (KWin itself has the one group only).
printf '[Layout]\nUse=true\nLayoutList=us\nOptions=grp:shift_caps_switch\nResetOldOptions=true\n' \
    >"$XDG_CONFIG_HOME/kxkbrc"

# The installed kwin_wayland carries cap_sys_resource, which a container refuses to exec; a copy
# carries no capability.
cp /usr/bin/kwin_wayland "$work/kwin_wayland"
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
# Its screenshots, which it grants a desktop entry too, are let through for the one who looks.
KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 XDG_CACHE_HOME=$work/cache "$work/kwin_wayland" --virtual --width 1280 --height 800 \
    --socket nimbra-kwin --no-lockscreen --no-global-shortcuts --no-kactivities \
    --inputmethod "$work/ibus-wayland.sh" >"$work/kwin.log" 2>&1 &
kwin_pid=$!
kwin_answers() {
    [ -S "$XDG_RUNTIME_DIR/nimbra-kwin" ] &&
        dbus-send --session --print-reply --dest=org.kde.KWin /KWin \
            org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1
}
if ! wait_until 300 kwin_answers; then
    echo "SKIP: KWin did not start: $(grep -v 'XKB: ' "$work/kwin.log" | tail -n 3)"
    exit 77
fi
export WAYLAND_DISPLAY=nimbra-kwin
bridge_runs() { pgrep -u "$(id -u)" -f /usr/libexec/ibus-wayland >/dev/null; }
wait_until 100 bridge_runs || fail_now "KWin did not start IBus's bridge"

screenshot() { # name
    local dir=${NIMBRA_KWIN_SCREENSHOTS:-$work/shots}
    mkdir -p "$dir"
    XDG_CACHE_HOME=$work/cache /usr/bin/python3 "$here/kwin_screenshot.py" "$dir/$1.png" \
        2>>"$work/shots.log" || echo "no screenshot $1: $(tail -n 1 "$work/shots.log")"
}

# One keyboard for the whole run; KWin's own keymap is us, on which fake_keys finds its keys.
# Caps Lock gives ISO_First_Group, Shift+Caps Lock the last: the engine's layouts.
start_typist "$work/fake_keys" us "" -

# The fields (start_field) are plain Wayland clients of KWin: their toolkit's own text input,
# none of IBus's modules (NIMBRA_KWIN_IM_MODULE=ibus: IBus's own GTK and Qt modules, which talk to
# the daemon directly).
# The field's keys reach the engine once a key typed on ua comes out Ukrainian.
engine_types() { # text the field holds
    keys key:shift+Caps_Lock type:f
    wait_until 10 field_holds "$1а" && return 0
    keys key:BackSpace
    return 1
}

use_first_layout() {
    keys key:Caps_Lock
}

screenshot kwin-started
if [ -n "${NIMBRA_KWIN_IM_MODULE:-}" ]; then
    export GTK_IM_MODULE=$NIMBRA_KWIN_IM_MODULE QT_IM_MODULE=$NIMBRA_KWIN_IM_MODULE
fi
if [ "${2:-}" = --bench ]; then
    stop_typist
    engine_pid=$(pgrep -P "$ibus_pid" -x nimbra-auto-ibu) || fail_now "the engine is not running"
    /usr/bin/python3 "$here/../../bench/auto/run_bench.py" --programs nimbra-auto-ibus \
        --targets gtk --typer "$build/bench/auto/auto_typer" --kwin-keys "$work/fake_keys" \
        --engine-control "$work/xdg-runtime/nimbra/auto.socket" --engine-pid "$engine_pid" \
        "${bench_options[@]}"
    status=$?
    screenshot kwin-bench
    exit "$status"
fi
for kind in gtk4 qt; do
    start_engine_field "$kind"
    keys "type:ghbdsn cdsn "
    expect_field "$kind: garbled words repaired as they end" "привіт світ "
    screenshot "kwin-$kind-typed"

    # Keys right behind a repair, while the keys that erase the word may still be on their way:
    # BackSpace erases the ending key and the repair stays; the repair key puts the word back.
    start_engine_field "$kind"
    keys "type:ghbdsn " key:BackSpace
    expect_field "$kind: BackSpace right after the first repair erases its ending key" "привіт"
    start_engine_field "$kind"
    keys "type:ok ghbdsn " key:shift+Pause
    expect_field "$kind: the repair key right after the first repair puts the word back" \
        "ok ghbdsn "

    start_engine_field "$kind"
    keys key:shift+Caps_Lock "type:hello world "
    expect_field "$kind: on ua, English words stay English" "hello world "

    # the word not ended yet, so not repaired as typed: the repair key on the line, then again
    start_engine_field "$kind"
    keys type:ghbdsn key:shift+Pause
    expect_field "$kind: the repair key repairs the line" "привіт"
    keys key:shift+Pause
    expect_field "$kind: pressed again, the line as typed" "ghbdsn"

    # A selection made with the keyboard, as the desktop's text input tells it to the engine
    # (the selection's other end with the surrounding text): the key repairs it alone.
    start_engine_field "$kind"
    keys "type:ok ghbdsn" key:shift+Left key:shift+Left key:shift+Left key:shift+Left \
        key:shift+Left key:shift+Left sleep:200 key:shift+Pause
    expect_field "$kind: the repair key repairs a selection made with the keyboard" "ok привіт"
    screenshot "kwin-$kind-selection"

    start_engine_field "$kind" "Ghbdsn? cdsn!"
    keys key:shift+Pause
    expect_field "$kind: a whole line repaired by the key" "Привіт, світ!"
    screenshot "kwin-$kind-line"
    keys key:shift+Pause
    expect_field "$kind: pressed again, the whole line as it was" "Ghbdsn? cdsn!"
done

start_engine_field password
keys "type:ghbdsn " key:shift+Pause
sleep 0.3
expect_field "a password entry: its keys untouched" "ghbdsn "
screenshot kwin-password

finish
