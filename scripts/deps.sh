#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that building, running and testing Tindrel need.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools libqt6svg6 qt6-translations-l10n
    libpulse-dev libexpat1-dev
    clang libclang-rt-14-dev
    pulseaudio pulseaudio-utils sox
    dbus dbus-x11 xvfb xdotool libxcb1-dev openbox dunst
    tzdata fonts-dejavu-core
    qt6-wayland weston
    desktop-file-utils appstream lintian systemd util-linux libcap2-bin
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y "${missing[@]}"
