#!/usr/bin/env bash
# Installs what is needed, builds Tindrel with its tests, starts the services the tests use
# (D-Bus, PulseAudio with a null sink, Xvfb) and runs every test through CTest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TINDREL_BUILD_DIR:-$root/build}
"$root/scripts/deps.sh"
"$root/scripts/build.sh"

# shellcheck source=session.sh
. "$root/scripts/session.sh"

jobs=$(nproc)
ctest --test-dir "$build" --output-on-failure --timeout 900 -j "$jobs"
