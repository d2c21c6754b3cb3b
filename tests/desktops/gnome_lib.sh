# shellcheck shell=bash
# GNOME Shell 43 headless for the scripts in this folder, on top of tests/e2e/lib.sh: a private
# system bus (without one the Shell dies at LoginManagerSystemd), a private session bus with HOME
# and the XDG folders set before it starts, the Shell on a Wayland display of its own with no
# XWayland, the IBus engine of a component folder as the only input source, and the Shell's keys,
# screenshots and JavaScript through gnome_keys.py. Sourced after lib.sh and wayland_lib.sh (whose
# keys this replaces), never run.
# $work comes from the script; the conditions are called through wait_until.
# shellcheck disable=SC2154,SC2317

gnome_here=$(dirname "${BASH_SOURCE[0]}")

# Runs the script again with a private system bus and in a private session bus, gone with it;
# returns at once inside them. HOME and the XDG folders are the scratch folder's: the session's
# services (dconf, ibus-daemon) read them when they start.
enter_gnome_session() { # the script's arguments
    [ -n "${NIMBRA_GNOME_SESSION:-}" ] && return 0
    local home
    home=$(mktemp -d)
    mkdir -m 700 "$home/runtime"
    cat >"$home/system.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$home/system_bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/><allow send_destination="*"/><allow receive_sender="*"/><allow own="*"/></policy>
</busconfig>
CONF
    dbus-daemon --config-file="$home/system.conf" --fork --print-pid >"$home/system.pid" ||
        { echo "SKIP: no private system bus"; exit 77; }
    export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$home/system_bus NIMBRA_GNOME_HOME=$home
    export HOME=$home XDG_RUNTIME_DIR=$home/runtime XDG_CONFIG_HOME=$home/config \
        XDG_DATA_HOME=$home/data XDG_CACHE_HOME=${XDG_CACHE_HOME:-$home/cache}
    NIMBRA_GNOME_SESSION=1 dbus-run-session -- bash "$0" "$@"
    local status=$?
    kill "$(cat "$home/system.pid")" 2>/dev/null
    rm -rf "$home"
    exit "$status"
}

shell_answers() {
    gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.freedesktop.DBus.Properties.Get org.gnome.Shell ShellVersion >/dev/null 2>&1
}

# The Shell with the engine of the component folder as the only input source, out of the overview
# it starts in, its keys at hand through shell_step; WAYLAND_DISPLAY set for what follows.
start_gnome() { # component-folder
    export IBUS_COMPONENT_PATH=$1:/usr/share/ibus/component
    shell_log=${NIMBRA_GNOME_LOG:-$work/shell.log}
    # The tests read the Shell's state through Eval, which it answers only in its unsafe mode: a
    # small extension of the test's own turns it on.
    local extension=$XDG_DATA_HOME/gnome-shell/extensions/unsafe@nimbra.test
    mkdir -p "$extension"
    printf '{"uuid": "unsafe@nimbra.test", "name": "unsafe", "description": "Eval for tests",
 "shell-version": ["43"]}\n' >"$extension/metadata.json"
    printf 'function init() {}\nfunction enable() { global.context.unsafe_mode = true; }
function disable() { global.context.unsafe_mode = false; }\n' >"$extension/extension.js"
    gsettings set org.gnome.desktop.input-sources sources "[('ibus', 'nimbra')]"
    gsettings set org.gnome.desktop.input-sources xkb-options "['grp:shift_caps_switch']"
    gsettings set org.gnome.shell enabled-extensions "['unsafe@nimbra.test']"
    gsettings set org.gnome.shell disable-user-extensions false
    gsettings set org.gnome.desktop.a11y.applications screen-keyboard-enabled false
    gsettings set org.gnome.desktop.session idle-delay 0
    gsettings set org.gnome.desktop.screensaver lock-enabled false
    gnome-shell --headless --wayland --virtual-monitor 1280x800 --wayland-display nimbra-gnome \
        --no-x11 >"$shell_log" 2>&1 &
    shell_pid=$!
    wait_until $((300 * time_scale)) shell_answers ||
        { echo "SKIP: GNOME Shell did not start: $(tail -n 3 "$shell_log")"; exit 77; }
    export WAYLAND_DISPLAY=nimbra-gnome
    unset DISPLAY
    start_typist /usr/bin/python3 "$gnome_here/gnome_keys.py"
    wait_until 100 shell_unsafe || fail_now "the Shell's Eval never answered: $(cat "$work/keys.log")"
    shell_eval 'Main.overview.hide()' >/dev/null
    wait_until 50 overview_hidden || fail_now "the Shell stays in its overview"
}

overview_hidden() {
    [ "$(shell_eval 'Main.overview.visible')" = false ]
}

shell_unsafe() {
    [ "$(shell_eval 1+1)" = 2 ]
}

stop_gnome() {
    stop_typist
    [ -n "${shell_pid:-}" ] && kill "$shell_pid" 2>/dev/null && wait "$shell_pid" 2>/dev/null
    shell_pid=
}

# One step of gnome_keys.py; its answer's rest in $step_result. Fails the script when a step fails.
shell_step() { # step
    local answer
    printf '%s\n' "$1" >&7
    read -r -t $((20 * time_scale)) answer <&8
    case $answer in
        done*) step_result=${answer#done}; step_result=${step_result# } ;;
        *) fail_now "the step «$1» failed: ${answer:-no answer}: $(tail -n 3 "$work/keys.log")" ;;
    esac
}

keys() { # step...
    local step
    for step in "$@"; do
        shell_step "$step"
    done
}

# What the JavaScript gives in the Shell (as JSON), or nothing when it throws. One line a step:
# the script's line ends become spaces.
shell_eval() { # script
    local answer
    printf 'eval:%s\n' "${1//$'\n'/ }" >&7
    read -r -t $((20 * time_scale)) answer <&8
    case $answer in
        done*) answer=${answer#done}; printf '%s\n' "${answer# }" ;;
    esac
}

# A screenshot of the whole screen through the Shell, into $work/shots or NIMBRA_GNOME_SHOTS.
screenshot() { # name
    local folder=${NIMBRA_GNOME_SHOTS:-$work/shots}
    mkdir -p "$folder"
    keys "shot:$(realpath "$folder")/$1.png"
}

focused_pid() {
    shell_eval 'global.display.focus_window ? global.display.focus_window.get_pid() : 0'
}

focused_window_of() { # pid
    [ "$(focused_pid)" = "$1" ]
}
