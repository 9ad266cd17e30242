#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts Tindrel under Xvfb with a few alarms and saves screenshots into docs/<language>/: the
# reminder, the main window, the alarm editor, the sound file browser and the settings dialog.
# Takes them in each language named as an argument ("ru", "en"), in both when none is named. Needs
# a build (scripts/build.sh) with its translations; TINDREL_BUILD_DIR names another build folder.
# Everything runs in a private session (scripts/session.sh: its own X display, bus and null sound
# sink) with a temporary HOME, so the user's desktop, alarms and speakers are never touched.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TINDREL_BUILD_DIR:-$root/build}
languages=("$@")
[ "${#languages[@]}" -gt 0 ] || languages=(ru en)
for language in "${languages[@]}"; do
    case "$language" in
    ru | en) ;;
    *)
        echo "screenshots: no language \"$language\" (ru or en)" >&2
        exit 2
        ;;
    esac
done
if [ ! -x "$build/bin/tindrel" ] || [ ! -f "$build/bin/translations/tindrel_en.qm" ]; then
    echo "no $build/bin/tindrel with its translations; build first (scripts/build.sh)" >&2
    exit 1
fi
"$root/scripts/deps.sh"
command -v import >/dev/null 2>&1 || {
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get install -y imagemagick
}

# shellcheck source=session.sh
. "$root/scripts/session.sh"
[ -n "${DISPLAY:-}" ] || {
    echo "no X display; cannot take screenshots" >&2
    exit 1
}

work=$(mktemp -d "${TMPDIR:-/tmp}/tindrel-shots.XXXXXX")
app_pid=""
scheduler_pid=""
cleanup() {
    if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; fi
    if [ -n "$scheduler_pid" ]; then kill "$scheduler_pid" 2>/dev/null || true; fi
    rm -rf "$work"
    tindrel_session_stop
}
trap cleanup EXIT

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

# Keys go to the window that has the X input focus, whatever the window manager thinks.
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
    import -window "$1" -strip -colors 256 "PNG8:$shots/$2"
    echo "${shots#"$root"/}/$2"
}

# The sample alarms in language $1, written to $2, the first one at the time $3. The first alarm
# (handle 7) is the one that rings; an every-day alarm stays switched on after it.
alarms() {
    case "$1" in
    ru)
        cat >"$2" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<Alarms>
    <Alarm name="Подъём" text="Доброе утро! Зарядка, завтрак, к 8:30 на работу." state="2" month="0" day="0" time="$3" handle="7" file=""/>
    <Alarm name="Врач" text="Кабинет 12" state="1" month="0" day="15" time="09:30:00" handle="0" file=""/>
    <Alarm name="Именины" text="Позвонить маме" state="1" month="3" day="8" time="10:00:00" handle="0" file=""/>
    <Alarm name="Выходные" text="" state="0" month="0" day="0" time="09:00:00" handle="0" file=""/>
</Alarms>
XML
        ;;
    en)
        cat >"$2" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<Alarms>
    <Alarm name="Wake up" text="Good morning! Exercise, breakfast, at work by 8:30." state="2" month="0" day="0" time="$3" handle="7" file=""/>
    <Alarm name="Doctor" text="Room 12" state="1" month="0" day="15" time="09:30:00" handle="0" file=""/>
    <Alarm name="Birthday" text="Call Mum" state="1" month="3" day="8" time="10:00:00" handle="0" file=""/>
    <Alarm name="Weekend" text="" state="0" month="0" day="0" time="09:00:00" handle="0" file=""/>
</Alarms>
XML
        ;;
    esac
}

# The window titles and the locale of each language.
set_language() {
    case "$1" in
    ru)
        locale=ru_RU.UTF-8 reminder_title="Напоминание !!!" main_title="Напоминания"
        editor_title="Напоминание" settings_title="Настройки" browser_title="Открыть файл"
        ;;
    en)
        locale=en_US.UTF-8 reminder_title="Alarm !!!" main_title="Alarms"
        editor_title="Alarm" settings_title="Settings" browser_title="File Open"
        ;;
    esac
}

# The language is the locale's alone: what the caller's environment sets for it is dropped.
locale_unset=()
for variable in $(compgen -e); do
    case "$variable" in
    LANGUAGE | LC_*) locale_unset+=(-u "$variable") ;;
    esac
done

# Takes the five screenshots in language $1 into docs/$1/, from a fresh copy with a fresh home.
take() {
    local language=$1 base=$work/$1
    set_language "$language"
    shots=$root/docs/$language
    mkdir -p "$shots"
    # Laid out as an installed copy, so that the browser's tree shows a path of known folders and
    # the translations are found where an installed copy looks for them.
    local prefix=$base/usr/local
    mkdir -p "$prefix/bin" "$prefix/share/tindrel" "$base/home" "$base/run" "$base/state" \
        "$base/config" "$base/data"
    chmod 700 "$base/run"
    cp "$build/bin/tindrel" "$build/bin/tindrel-scheduler" "$prefix/bin/"
    cp -r "$build/bin/sounds" "$build/bin/translations" "$prefix/share/tindrel/"

    local run_env=(env "${locale_unset[@]}" LANG="$locale" HOME="$base/home"
        XDG_RUNTIME_DIR="$base/run" XDG_STATE_HOME="$base/state" XDG_CONFIG_HOME="$base/config"
        XDG_DATA_HOME="$base/data" QT_QPA_PLATFORM=xcb)
    local reminder main editor browser settings

    # The scheduler rings the first alarm a few seconds from now, once the main window has
    # registered it: a ring the scheduler starts says when it was due only when it comes late.
    "${run_env[@]}" "$prefix/bin/tindrel-scheduler" >"$base/scheduler.log" 2>&1 &
    scheduler_pid=$!
    alarms "$language" "$prefix/bin/alarms.xml" "$(date -d '+8 seconds' +%H:%M:%S)"
    "${run_env[@]}" "$prefix/bin/tindrel" >"$base/tindrel.log" 2>&1 &
    app_pid=$!
    main=$(window "$main_title")
    reminder=$(window "$reminder_title")
    shoot "$reminder" reminder.png
    # The reminder ignores keys in its first one and a half seconds.
    sleep 1
    keys "$reminder" Return
    gone "$reminder_title"
    keys "$main" ctrl+q
    wait "$app_pid" || true

    # Started again with the alarms at their usual times, which it registers anew. The list gets
    # the focus with its first row current but not selected: down and up select it.
    alarms "$language" "$prefix/bin/alarms.xml" 06:45:00
    "${run_env[@]}" "$prefix/bin/tindrel" >>"$base/tindrel.log" 2>&1 &
    app_pid=$!
    main=$(window "$main_title")
    sleep 0.5
    keys "$main" Down Up
    shoot "$main" main-window.png

    keys "$main" Return
    editor=$(window "$editor_title")
    shoot "$editor" alarm-editor.png

    # The editor opens with the focus in the name, first in the screen's order; four steps back
    # (Cancel, OK, the test button) is the "..." button.
    keys "$editor" shift+Tab shift+Tab shift+Tab shift+Tab space
    browser=$(window "$browser_title")
    # The browser is laid out in pixels: its splitter band lies at y 152 to 158. Raised by 40
    # pixels, the tree shows only the last few folders of the path below, none of the machine's own.
    xdotool mousemove --window "$browser" 120 155 mousedown 1
    xdotool mousemove --window "$browser" 120 135 mousemove --window "$browser" 120 115 mouseup 1
    # The tree has the focus: typing a folder's name selects it, Right opens it, down to our sounds.
    local folders folder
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
    gone "$browser_title"
    keys "$editor" Escape
    gone "$editor_title"

    # Settings is the fourth item of the first menu ("Опции"), after New, Edit and Delete.
    xdotool mousemove --window "$main" 20 10 click 1
    sleep 0.5
    xdotool key --delay 50 Down Down Down Down Return
    settings=$(window "$settings_title")
    shoot "$settings" settings.png
    keys "$settings" Escape
    gone "$settings_title"

    keys "$main" ctrl+q
    wait "$app_pid" || true
    app_pid=""
    kill "$scheduler_pid" 2>/dev/null || true
    wait "$scheduler_pid" || true
    scheduler_pid=""
}

for language in "${languages[@]}"; do
    take "$language"
done
