#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Configures and builds Tindrel with a preset of CMakePresets.json, by default "default" into
# build/; the others: sanitize, fuzz, release, package. Usage: build.sh [PRESET] [-DNAME=VALUE...],
# the options going to the configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=default
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
    preset=$1
    shift
fi
cmake --preset "$preset" "$@"
cmake --build --preset "$preset"
