#!/usr/bin/env bash
# Installs what is needed, builds Tindrel and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
exec "${TINDREL_BUILD_DIR:-$root/build}/bin/tindrel"
