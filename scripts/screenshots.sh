#!/usr/bin/env bash
# Starts Tindrel under Xvfb with a few alarms and saves screenshots of the main window, the alarm
# editor and the settings dialog into docs/. Needs a build (scripts/build.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TINDREL_BUILD_DIR:-$root/build}
"$root/scripts/deps.sh"
command -v import >/dev/null 2>&1 || {
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get install -y --no-install-recommends imagemagick
}

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/app" "$work/home" "$work/run" "$work/state"
chmod 700 "$work/run"
cp "$build/bin/tindrel" "$work/app/"
cp -r "$build/bin/sounds" "$work/app/"
cat >"$work/app/alarms.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Alarms>
    <Alarm name="Подъём" text="Доброе утро!" state="2" month="0" day="0" time="06:45:00" handle="0" file=""/>
    <Alarm name="Врач" text="Кабинет 12" state="1" month="0" day="15" time="09:30:00" handle="0" file=""/>
    <Alarm name="День рождения" text="Позвонить маме" state="1" month="3" day="8" time="10:00:00" handle="0" file=""/>
    <Alarm name="Выходные" text="" state="0" month="0" day="0" time="09:00:00" handle="0" file=""/>
</Alarms>
XML

Xvfb :97 -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=:97
sleep 1

HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_STATE_HOME="$work/state" \
    QT_QPA_PLATFORM=xcb "$work/app/tindrel" >/dev/null 2>&1 &
pids+=($!)

window() { xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1; }
shoot() { import -window "$1" "$root/docs/$2"; }

mkdir -p "$root/docs"
main=$(window "Напоминания")
sleep 1
shoot "$main" main-window.png

xdotool mousemove --window "$main" 120 70 click 1
xdotool key --window "$main" Return
editor=$(window "Напоминание")
sleep 1
shoot "$editor" alarm-editor.png
xdotool key --window "$editor" Escape

xdotool mousemove --window "$main" 20 10 click 1
sleep 0.5
xdotool key Down Down Down Return
settings=$(window "Настройки")
sleep 1
shoot "$settings" settings.png
xdotool key --window "$settings" Escape
echo "screenshots in $root/docs"
