#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that building, running and testing Tindrel need.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools libqt6svg6 qt6-translations-l10n
    qt6-tools-dev qt6-l10n-tools locales
    libpulse-dev libexpat1-dev
    clang libclang-rt-14-dev
    pulseaudio pulseaudio-utils sox
    dbus dbus-x11 xvfb xdotool libxcb1-dev openbox dunst at-spi2-core python3-gi gir1.2-atspi-2.0
    tzdata fonts-dejavu-core
    qt6-wayland weston
    desktop-file-utils appstream lintian dpkg-dev devscripts man-db systemd util-linux libcap2-bin
)

# The tests run the program in both of its languages.
locales=(en_US.UTF-8 ru_RU.UTF-8)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    $sudo apt-get update
    $sudo apt-get install -y "${missing[@]}"
fi

generate=()
for l in "${locales[@]}"; do
    locale -a 2>/dev/null | grep -qix "${l/UTF-8/utf8}" || generate+=("$l")
done
if [ ${#generate[@]} -gt 0 ]; then
    for l in "${generate[@]}"; do
        $sudo sed -i "s/^# *\($l UTF-8\)/\1/" /etc/locale.gen
        grep -qx "$l UTF-8" /etc/locale.gen || echo "$l UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
    done
    $sudo locale-gen
fi
