#!/usr/bin/env bash
# Builds Tindrel for speed and runs every benchmark; each prints its own figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TINDREL_BENCH_BUILD_DIR:-$root/build-release}
"$root/scripts/deps.sh"
TINDREL_BUILD_DIR=$build TINDREL_BUILD_TYPE=Release "$root/scripts/build.sh"

# shellcheck source=session.sh
. "$root/scripts/session.sh"

for bench in bench_scheduler bench_main_window bench_browser_open bench_ringing bench_loading \
    bench_transaction; do
    echo "== $bench"
    "$build/bin/$bench"
done
