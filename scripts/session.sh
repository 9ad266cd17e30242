# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by test runs (`. scripts/session.sh`): starts a private D-Bus session bus with its
# accessibility bus (AT-SPI), PulseAudio with a null sink as its default sink, Xvfb on a free display
# with the openbox window manager, and dunst as the notification server on that bus and display, and
# exports how to reach them
# (DBUS_SESSION_BUS_ADDRESS, PULSE_SERVER, PULSE_COOKIE, DISPLAY, TINDREL_NOTIFY_CHOICE). Everything
# runs in a folder of its own, so the tests never touch the user's desktop, bus or speakers. What it started ends
# when the sourcing shell exits. A piece that is missing or does not come up is reported in one
# line and left out: its address then points nowhere (DISPLAY is unset), so that tests skip
# rather than reach the user's own session. Sourcing never fails. Needs bash.

tindrel_session_pids=()
tindrel_session_nowhere=/nonexistent/tindrel-session
tindrel_session_dir=$(mktemp -d "${TMPDIR:-/tmp}/tindrel-session.XXXXXX" 2>/dev/null) ||
    tindrel_session_dir=""

tindrel_session_say() {
    echo "session: $*" >&2
}

# Only a real process id: kill 0 or -1 would reach far more than what we started.
tindrel_session_keep_pid() {
    case "$1" in
    '' | *[!0-9]* | 0 | 1) return 1 ;;
    *) tindrel_session_pids+=("$1") ;;
    esac
}

# Polls a command for up to ten seconds.
tindrel_session_wait_for() {
    local tries=100
    while [ "$tries" -gt 0 ]; do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
        tries=$((tries - 1))
    done
    return 1
}

# Whether a file holds a whole line yet.
tindrel_session_has_line() {
    [ "$(wc -l <"$1")" -gt 0 ]
}

tindrel_session_start_dbus() {
    command -v dbus-daemon >/dev/null 2>&1 || {
        tindrel_session_say "dbus-daemon not found; no session bus"
        return 1
    }
    # Not forked away: a child of the sourcing shell, it is ended with that shell's other
    # children also where no EXIT trap runs (CTest ending a test that took too long).
    local address_file="$tindrel_session_dir/bus-address"
    : >"$address_file"
    dbus-daemon --session --nofork --address="unix:path=$tindrel_session_dir/bus" \
        --print-address=3 3>"$address_file" 2>"$tindrel_session_dir/dbus.log" </dev/null &
    local pid=$!
    tindrel_session_keep_pid "$pid" || true
    tindrel_session_wait_for tindrel_session_has_line "$address_file" || {
        tindrel_session_say "dbus-daemon did not start (see $tindrel_session_dir/dbus.log); no session bus"
        kill "$pid" 2>/dev/null || true
        return 1
    }
    DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p "$address_file")
    export DBUS_SESSION_BUS_ADDRESS
    tindrel_session_say "D-Bus session bus at $DBUS_SESSION_BUS_ADDRESS"
}

# No startup script (-n): only a null sink and an anonymous socket, so no cookie in any HOME
# matters and nothing reaches real audio hardware. The null sink never suspends, so its monitor
# can be recorded at once.
tindrel_session_start_pulse() {
    command -v pulseaudio >/dev/null 2>&1 || {
        tindrel_session_say "pulseaudio not found; no sound server"
        return 1
    }
    local socket="$tindrel_session_dir/pulse/native"
    mkdir -p "$tindrel_session_dir/pulse"
    PULSE_RUNTIME_PATH="$tindrel_session_dir/pulse" PULSE_STATE_PATH="$tindrel_session_dir/pulse" \
        pulseaudio -n --daemonize=no --system=no --exit-idle-time=-1 --use-pid-file=no \
        --realtime=no --high-priority=no --log-target=stderr \
        --load="module-null-sink sink_name=tindrel_null" \
        --load="module-native-protocol-unix socket=$socket auth-anonymous=1 auth-cookie-enabled=0" \
        >"$tindrel_session_dir/pulse.log" 2>&1 </dev/null &
    local pid=$!
    tindrel_session_keep_pid "$pid" || true
    export PULSE_SERVER="unix:$socket"
    export PULSE_COOKIE="$tindrel_session_dir/pulse/cookie"
    unset PULSE_SINK PULSE_SOURCE
    if command -v pactl >/dev/null 2>&1; then
        tindrel_session_wait_for pactl info
    else
        tindrel_session_wait_for test -S "$socket"
    fi || {
        tindrel_session_say "pulseaudio did not come up (see $tindrel_session_dir/pulse.log)"
        kill "$pid" 2>/dev/null || true
        return 1
    }
    tindrel_session_say "PulseAudio at $PULSE_SERVER, default sink tindrel_null"
}

# -displayfd lets the server pick a free display itself and tell us which. -noreset: by default
# the server resets as its last client leaves, and a client connecting during the reset is refused.
tindrel_session_start_xvfb() {
    command -v Xvfb >/dev/null 2>&1 || {
        tindrel_session_say "Xvfb not found; no X display"
        return 1
    }
    local number_file="$tindrel_session_dir/display"
    : >"$number_file"
    Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x1024x24 \
        3>"$number_file" >"$tindrel_session_dir/xvfb.log" 2>&1 </dev/null &
    local pid=$!
    tindrel_session_keep_pid "$pid" || true
    tindrel_session_wait_for grep -q '[0-9]' "$number_file" || {
        tindrel_session_say "Xvfb did not come up (see $tindrel_session_dir/xvfb.log)"
        kill "$pid" 2>/dev/null || true
        return 1
    }
    DISPLAY=":$(tr -dc '0-9' <"$number_file")"
    export DISPLAY
    tindrel_session_say "Xvfb on display $DISPLAY"
}

# Focus and stacking behave as on a desktop only under a window manager. It is ready once it has
# published the desktops of the EWMH hints.
tindrel_session_start_openbox() {
    command -v openbox >/dev/null 2>&1 || {
        tindrel_session_say "openbox not found; no window manager"
        return 1
    }
    openbox --sm-disable >"$tindrel_session_dir/openbox.log" 2>&1 </dev/null &
    local pid=$!
    tindrel_session_keep_pid "$pid" || true
    tindrel_session_wait_for xdotool get_num_desktops || {
        tindrel_session_say "openbox did not come up (see $tindrel_session_dir/openbox.log)"
        kill "$pid" 2>/dev/null || true
        return 1
    }
    tindrel_session_say "openbox manages display $DISPLAY"
}

# Markup on, as most servers have it, so that escaping the body matters. A notification's actions
# are chosen through its context menu: dunst hands the menu's lines ("#label (summary) [id,key]")
# to the dmenu program, here a script that picks the line holding the text a test wrote into
# $TINDREL_NOTIFY_CHOICE.
tindrel_session_start_dunst() {
    command -v dunst >/dev/null 2>&1 || {
        tindrel_session_say "dunst not found; no notification server"
        return 1
    }
    export TINDREL_NOTIFY_CHOICE="$tindrel_session_dir/notify-choice"
    : >"$TINDREL_NOTIFY_CHOICE"
    local menu="$tindrel_session_dir/notify-menu"
    printf '#!/bin/sh\nexec grep -F -m1 -- "$(cat "%s")"\n' "$TINDREL_NOTIFY_CHOICE" >"$menu"
    chmod +x "$menu"
    printf '[global]\n    markup = full\n    dmenu = %s\n' "$menu" >"$tindrel_session_dir/dunstrc"
    dunst -config "$tindrel_session_dir/dunstrc" >"$tindrel_session_dir/dunst.log" 2>&1 </dev/null &
    local pid=$!
    tindrel_session_keep_pid "$pid" || true
    tindrel_session_wait_for dunstctl is-paused || {
        tindrel_session_say "dunst did not come up (see $tindrel_session_dir/dunst.log)"
        kill "$pid" 2>/dev/null || true
        unset TINDREL_NOTIFY_CHOICE
        return 1
    }
    tindrel_session_say "dunst serves notifications on display $DISPLAY"
}

# The accessibility bus (AT-SPI), which the session bus names as org.a11y.Bus, for the tests of what
# a screen reader learns. Its socket goes into a runtime folder of its own; clients ask the
# session bus for its address.
tindrel_session_start_atspi() {
    local launcher=/usr/libexec/at-spi-bus-launcher
    [ -x "$launcher" ] || {
        tindrel_session_say "at-spi-bus-launcher not found; no accessibility bus"
        return 1
    }
    mkdir -p -m 0700 "$tindrel_session_dir/a11y"
    XDG_RUNTIME_DIR="$tindrel_session_dir/a11y" "$launcher" --launch-immediately \
        >"$tindrel_session_dir/atspi.log" 2>&1 </dev/null &
    local pid=$!
    tindrel_session_keep_pid "$pid" || true
    tindrel_session_wait_for dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress || {
        tindrel_session_say "the accessibility bus did not come up (see $tindrel_session_dir/atspi.log)"
        kill "$pid" 2>/dev/null || true
        return 1
    }
    tindrel_session_say "accessibility bus for the session bus"
}

tindrel_session_stop() {
    local pid
    # The sourcing shell may run with set -e; a piece that is already gone is no error here.
    for pid in "${tindrel_session_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${tindrel_session_pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    tindrel_session_pids=()
    if [ -n "$tindrel_session_dir" ]; then
        rm -rf "$tindrel_session_dir" || true
    fi
    tindrel_session_dir=""
}

if [ -n "$tindrel_session_dir" ]; then
    # Bash runs the EXIT trap also when a signal ends the shell. This takes the shell's EXIT
    # trap; a caller with one of its own sets it after sourcing and calls tindrel_session_stop.
    trap tindrel_session_stop EXIT
    tindrel_session_start_dbus ||
        export DBUS_SESSION_BUS_ADDRESS="unix:path=$tindrel_session_nowhere/bus"
    tindrel_session_start_pulse || export PULSE_SERVER="unix:$tindrel_session_nowhere/pulse"
    case "$DBUS_SESSION_BUS_ADDRESS" in
    *"$tindrel_session_nowhere"*) ;;
    *) tindrel_session_start_atspi || true ;;
    esac
    if tindrel_session_start_xvfb; then
        tindrel_session_start_openbox || true
        # The server needs both the display and the bus.
        case "$DBUS_SESSION_BUS_ADDRESS" in
        *"$tindrel_session_nowhere"*) ;;
        *) tindrel_session_start_dunst || true ;;
        esac
    else
        unset DISPLAY
    fi
else
    tindrel_session_say "no temporary folder; nothing started"
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$tindrel_session_nowhere/bus"
    export PULSE_SERVER="unix:$tindrel_session_nowhere/pulse"
    unset DISPLAY
fi
true
