#!/usr/bin/env bash
# Checks a built nimbra .deb as a user would get it: its metadata validates, it holds what the
# desktop needs, and the programs unpacked from it run: nimbra-text --version, and the window in
# a private X server, until it shows and is closed again.
# Usage: check_package.sh NIMBRA_DEB
set -uo pipefail

deb=$1
version=$(sed -n 's/^project(NIMBRA VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")
# shellcheck source-path=SCRIPTDIR source=../e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"
begin_test "package"

# shellcheck disable=SC2317 # called from lib.sh on exit
stop_programs() {
    [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null
}

check_ok() { # name command...
    local name=$1 log
    shift
    if log=$("$@" 2>&1); then
        pass "$name"
    else
        fail "$name:"
        echo "$log" | sed 's/^/      /'
    fi
}

root=$work/root
if ! dpkg-deb -x "$deb" "$root"; then
    check "unpacks with dpkg-deb -x" "0" "$?"
    finish
fi
share=$root/usr/share
id=io.github.nimbra.Nimbra

# --- what the package declares and holds
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 qt6-qpa-plugins libxcb-xfixes0 libxcb-xtest0 libxkbcommon0 \
    libxkbcommon-x11-0 libatspi2.0-0 xkb-data hunspell-uk hunspell-en-us; do
    check "depends on $needed" "yes" "$(grep -qw -- "$needed" <<<"$depends" && echo yes || echo no)"
done
# Qt's Wayland plug-in, so that the window runs natively on a Wayland desktop without XWayland.
recommends=$(dpkg-deb -f "$deb" Recommends)
check "recommends qt6-wayland" "yes" "$(grep -qw -- "qt6-wayland" <<<"$recommends" && echo yes || echo no)"
check "version" "$version" "$(dpkg-deb -f "$deb" Version)"
missing=""
for file in usr/bin/nimbra usr/bin/nimbra-text usr/bin/nimbra-fix usr/bin/nimbra-auto \
    usr/share/man/man1/nimbra-fix.1.gz usr/share/man/man1/nimbra-text.1.gz \
    usr/share/bash-completion/completions/nimbra-text usr/share/bash-completion/completions/nimbra-fix \
    usr/share/man/man1/nimbra-auto.1.gz usr/share/bash-completion/completions/nimbra-auto \
    etc/xdg/autostart/nimbra-auto.desktop etc/xdg/autostart/nimbra-indicator.desktop \
    usr/bin/nimbra-indicator usr/bin/nimbra-settings usr/share/man/man1/nimbra-indicator.1.gz \
    usr/share/man/man1/nimbra-settings.1.gz usr/share/applications/io.github.nimbra.Settings.desktop \
    usr/share/bash-completion/completions/nimbra-indicator \
    usr/share/bash-completion/completions/nimbra-settings \
    usr/libexec/nimbra/nimbra-auto-ibus usr/share/ibus/component/nimbra-auto.xml \
    usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/$id.svg usr/share/man/man1/nimbra.1.gz \
    usr/share/doc/nimbra/copyright; do
    [ -f "$root/$file" ] || missing+=" $file"
done
for size in 16 32 48 64 128 256 512; do
    icon=$share/icons/hicolor/${size}x$size/apps/$id.png
    if [ "$(identify -format '%wx%h' "$icon" 2>/dev/null)" != "${size}x$size" ]; then
        missing+=" ${size}x$size icon"
    fi
done
check "holds the programs, menu entry, icons, metainfo, manual page and copyright" "" "$missing"
# The fcitx5 addon's package, built beside it: the addon where fcitx5 looks, tied to this nimbra.
addon_deb=$(dirname "$deb")/$(basename "$deb" | sed 's/^nimbra_/nimbra-fcitx5_/')
addon_root=$work/addon-root
if [ -f "$addon_deb" ] && dpkg-deb -x "$addon_deb" "$addon_root"; then
    addon_depends=$(dpkg-deb -f "$addon_deb" Depends)
    check "nimbra-fcitx5 holds the addon and its file" "" "$(for file in \
        usr/lib/"$(dpkg-architecture -qDEB_HOST_MULTIARCH)"/fcitx5/nimbra-auto-fcitx5.so \
        usr/share/fcitx5/addon/nimbra-auto.conf usr/share/doc/nimbra-fcitx5/copyright; do
        [ -f "$addon_root/$file" ] || printf ' %s' "$file"
    done)"
    check "nimbra-fcitx5 depends on fcitx5 and this nimbra" "yes yes" \
        "$(grep -qw fcitx5 <<<"$addon_depends" && echo yes || echo no) $(grep -q "nimbra (= $version)" <<<"$addon_depends" && echo yes || echo no)"
    check "nimbra does not hold the addon" "" "$(find "$root" -path '*fcitx5*' -print -quit)"
else
    check "nimbra-fcitx5 is built beside it" "$addon_deb" "none"
fi
check "copyright names Roboto's licence" "yes" \
    "$(grep -q '^License: Apache-2.0' "$share/doc/nimbra/copyright" && echo yes || echo no)"

# --- the metadata as desktops and software centres read it
check "metainfo's newest release is this version" "$version" \
    "$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$share/metainfo/$id.metainfo.xml" | head -n 1)"
check "manual page names this version" "yes" \
    "$(zcat "$share/man/man1/nimbra.1.gz" | grep -q "^\.TH .*\"NIMBRA $version\"" && echo yes || echo no)"
check "the manual pages carry one date" "1" \
    "$(zcat "$share"/man/man1/nimbra*.1.gz | sed -n 's/^\.TH [^ ]* [0-9] "\([^"]*\)".*/\1/p' | sort -u | wc -l)"
check_ok "appstreamcli validate" appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml"
check_ok "desktop-file-validate" desktop-file-validate "$share/applications/$id.desktop"
autostart=$root/etc/xdg/autostart/nimbra-auto.desktop
check_ok "desktop-file-validate, autostart entry" desktop-file-validate "$autostart"
check "autostart entry starts nimbra-auto, off until the user turns it on" \
    "/usr/bin/nimbra-auto false true" \
    "$(sed -n 's/^Exec=//p' "$autostart") $(sed -n 's/^X-GNOME-Autostart-enabled=//p' "$autostart") $(sed -n 's/^Hidden=//p' "$autostart")"
check_ok "desktop-file-validate, settings" desktop-file-validate \
    "$share/applications/io.github.nimbra.Settings.desktop"
check_ok "desktop-file-validate, indicator's autostart entry" desktop-file-validate \
    "$root/etc/xdg/autostart/nimbra-indicator.desktop"
check "desktop file starts nimbra with its icon" "nimbra $id" \
    "$(sed -n 's/^Exec=//p' "$share/applications/$id.desktop") $(sed -n 's/^Icon=//p' "$share/applications/$id.desktop")"
for page in nimbra nimbra-auto nimbra-indicator nimbra-settings; do
    check_ok "manual page $page(1) formats without warnings" \
        bash -c "test -z \"\$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l '$share/man/man1/$page.1.gz' 2>&1 >/dev/null)\""
done

# --- the unpacked programs
check "nimbra-text --version" "nimbra-text $version" "$("$root/usr/bin/nimbra-text" --version 2>&1)"
check "nimbra-auto --version" "nimbra-auto $version" "$("$root/usr/bin/nimbra-auto" --version 2>&1)"
check "nimbra-settings --version" "nimbra-settings $version" \
    "$(env -u DISPLAY "$root/usr/bin/nimbra-settings" --version 2>&1)"
check "nimbra --version, with no display" "nimbra $version" \
    "$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/nimbra" --version 2>&1)"

if ! display=$(free_display 90 190); then
    check "a free X display" "found" "none"
    finish
fi
start_xvfb "$display"
export DISPLAY=$display
wait_for_x

(cd "$work" && exec "$root/usr/bin/nimbra") >"$work/stdout" 2>"$work/stderr" &
app_pid=$!
window=$(wait_for_window "$app_pid" 150)
if [ -z "$window" ]; then
    check "packaged nimbra shows its window" "a window" "none: $(tail -n 5 "$work/stderr")"
    finish
fi
eval "$(xdotool getwindowgeometry --shell "$window")"
check "packaged nimbra shows its 800x600 window" "800x600" "${WIDTH}x${HEIGHT}"
check "packaged nimbra prints the width" "800" "$(head -n 1 "$work/stdout")"
kill -TERM "$app_pid"
for _ in $(seq 50); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
done
check "packaged nimbra closes" "closed" "$(kill -0 "$app_pid" 2>/dev/null && echo running || echo closed)"
finish
