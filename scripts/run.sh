#!/usr/bin/env bash
# Installs what is needed, builds Tindrel (the default preset, into build/) and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
exec "$root/build/bin/tindrel"
