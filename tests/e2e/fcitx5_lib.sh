# shellcheck shell=bash
# Shared parts of the tests of nimbra-auto's fcitx5 addon, on top of lib.sh: fcitx5 with the
# keyboards us and ua in its group and the addon loaded from the build tree, on a private D-Bus
# session.
# Sourced after lib.sh and ibus_lib.sh (its private session), never run; $work comes from the
# script, and the conditions are called through wait_until.
# shellcheck disable=SC2034,SC2154,SC2317

# Asked without starting it: fcitx5-remote would have D-Bus start the system's fcitx5.
fcitx_answers() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.fcitx.Fcitx5 2>/dev/null | grep -q true
}

input_method_is() { # name: fcitx5's input method of the focused field
    [ "$(fcitx5-remote -n 2>/dev/null)" = "$1" ]
}

# fcitx5 with only the addons named (its front ends among them) and the addon, its group as
# fcitx5's configuration tool writes it; its settings in $XDG_CONFIG_HOME, the addon's file in
# $XDG_DATA_HOME, both the scratch folder's; its pid in $fcitx_pid, for the script's stop_programs.
start_fcitx5() { # addon-dir addons [a third keyboard for the group]
    local system_addons
    system_addons=$(dirname "$(compgen -G '/usr/lib/*/fcitx5/libdbusfrontend.so' | head -n 1)")
    export XDG_CONFIG_HOME=${XDG_CONFIG_HOME:-$work/config}
    mkdir -p "$XDG_CONFIG_HOME/fcitx5" "$XDG_DATA_HOME/fcitx5/addon"
    cat >"$XDG_CONFIG_HOME/fcitx5/profile" <<'PROFILE'
[Groups/0]
Name=Default
Default Layout=us
DefaultIM=keyboard-ua

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=keyboard-ua
Layout=

[GroupOrder]
0=Default
PROFILE
    if [ -n "${3:-}" ]; then
        printf '\n[Groups/0/Items/2]\nName=%s\nLayout=\n' "$3" >>"$XDG_CONFIG_HOME/fcitx5/profile"
    fi
    cp "$1/addon/nimbra-auto.conf" "$XDG_DATA_HOME/fcitx5/addon/"
    FCITX_ADDON_DIRS=$1:$system_addons fcitx5 --disable=all --enable="$2" \
        >"$work/fcitx5.log" 2>&1 &
    fcitx_pid=$!
    wait_until 100 fcitx_answers || fail_now "fcitx5 did not start"
}
