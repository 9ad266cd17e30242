#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts Tindrel under Xvfb with a few alarms and saves screenshots into docs/: the reminder, the
# main window, the alarm editor, the sound file browser and the settings dialog. Needs a build
# (scripts/build.sh); TINDREL_BUILD_DIR names another build folder. Everything runs in a private
# session (scripts/session.sh: its own X display, bus and null sound sink) with a temporary HOME,
# so the user's desktop, alarms and speakers are never touched.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TINDREL_BUILD_DIR:-$root/build}
[ -x "$build/bin/tindrel" ] || {
    echo "no $build/bin/tindrel; build first (scripts/build.sh)" >&2
    exit 1
}
"$root/scripts/deps.sh"
command -v import >/dev/null 2>&1 || {
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get install -y imagemagick
}

. "$root/scripts/session.sh"
[ -n "${DISPLAY:-}" ] || {
    echo "no X display; cannot take screenshots" >&2
    exit 1
}

work=$(mktemp -d "${TMPDIR:-/tmp}/tindrel-shots.XXXXXX")
app_pid=""
cleanup() {
    if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; fi
    rm -rf "$work"
    tindrel_session_stop
}
trap cleanup EXIT

# Laid out as an installed copy, so that the browser's tree shows a path of known folders.
prefix=$work/usr/local
mkdir -p "$prefix/bin" "$prefix/share/tindrel" "$work/home" "$work/run" "$work/state" \
    "$work/config" "$work/data"
chmod 700 "$work/run"
cp "$build/bin/tindrel" "$prefix/bin/"
cp -r "$build/bin/sounds" "$prefix/share/tindrel/"
# The first alarm (handle 7) is the one that rings; an every-day alarm stays switched on after it.
cat >"$prefix/bin/alarms.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Alarms>
    <Alarm name="Подъём" text="Доброе утро! Зарядка, завтрак, к 8:30 на работу." state="2" month="0" day="0" time="06:45:00" handle="7" file=""/>
    <Alarm name="Врач" text="Кабинет 12" state="1" month="0" day="15" time="09:30:00" handle="0" file=""/>
    <Alarm name="Именины" text="Позвонить маме" state="1" month="3" day="8" time="10:00:00" handle="0" file=""/>
    <Alarm name="Выходные" text="" state="0" month="0" day="0" time="09:00:00" handle="0" file=""/>
</Alarms>
XML

mkdir -p "$root/docs"
fail() {
    echo "screenshots: $*" >&2
    exit 1
}

# The id of the visible window whose title is exactly $1, waiting up to 20 s for it.
window() {
    local tries=200 id
    while [ "$tries" -gt 0 ]; do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) || true
        [ -n "$id" ] && {
            echo "$id"
            return 0
        }
        sleep 0.1
        tries=$((tries - 1))
    done
    fail "no window \"$1\""
}

# Waits up to 20 s until the window $1 is gone.
gone() {
    local tries=200
    while xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || fail "window \"$1\" did not close"
        sleep 0.1
    done
}

# There is no window manager: keys go to the window that has the X input focus.
keys() {
    local id=$1
    shift
    xdotool windowfocus --sync "$id"
    xdotool key --delay 50 "$@"
}

# The pointer is parked off the windows so that no hover or tool tip shows; the short wait lets
# the window finish painting. Only the window itself is captured, with 256 colours, no metadata.
shoot() {
    xdotool mousemove 1270 1010
    sleep 0.7
    import -window "$1" -strip -colors 256 "PNG8:$root/docs/$2"
    echo "docs/$2"
}

run_env=(env HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_STATE_HOME="$work/state"
    XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" QT_QPA_PLATFORM=xcb)

# Started with a handle, as the scheduler starts it: the reminder rings (into the null sink).
"${run_env[@]}" "$prefix/bin/tindrel" 7 >"$work/tindrel.log" 2>&1 &
app_pid=$!
reminder=$(window "Напоминание !!!")
shoot "$reminder" reminder.png

# Dismissed, with no main window running, the same process opens the main window. The list
# gets the focus with its first row current but not selected: down and up select it.
keys "$reminder" Return
main=$(window "Напоминания")
keys "$main" Down Up
shoot "$main" main-window.png

keys "$main" Return
editor=$(window "Напоминание")
shoot "$editor" alarm-editor.png

# The editor opens with the focus in the name, first in the screen's order; four steps back
# (Cancel, OK, the test button) is the "..." button.
keys "$editor" shift+Tab shift+Tab shift+Tab shift+Tab space
browser=$(window "File Open")
# The browser is laid out in pixels: its splitter band lies at y 152 to 158. Raised by 40 pixels,
# the tree shows only the last few folders of the path below, none of the machine's own.
xdotool mousemove --window "$browser" 120 155 mousedown 1
xdotool mousemove --window "$browser" 120 135 mousemove --window "$browser" 120 115 mouseup 1
# The tree has the focus: typing a folder's name selects it, Right opens it, down to our sounds.
IFS=/ read -r -a folders <<<"${prefix#/}/share/tindrel/sounds"
for folder in "${folders[@]}"; do
    keys "$browser" Right
    xdotool type --delay 30 "$folder"
    sleep 0.5
done
# A click on the list's first row picks the file, which enables OK.
xdotool mousemove --window "$browser" 40 150 click 1
shoot "$browser" file-browser.png
keys "$browser" Escape
gone "File Open"
keys "$editor" Escape
gone "Напоминание"

# Settings is the third item of "Опции".
xdotool mousemove --window "$main" 20 10 click 1
sleep 0.5
xdotool key --delay 50 Down Down Down Return
settings=$(window "Настройки")
shoot "$settings" settings.png
keys "$settings" Escape
gone "Настройки"

keys "$main" ctrl+q
wait "$app_pid" || true
app_pid=""
