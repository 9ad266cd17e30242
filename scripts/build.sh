#!/usr/bin/env bash
# Configures and builds Tindrel into build/ (or $TINDREL_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TINDREL_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${TINDREL_BUILD_TYPE:-RelWithDebInfo}" "$@"
cmake --build "$build" --parallel
