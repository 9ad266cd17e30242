#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Tindrel for speed (the release preset, into build-release/) and runs every benchmark,
# bench_ringing also in its burst mode and without the daemon's lead; each prints its own figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" release

# shellcheck source=session.sh
. "$root/scripts/session.sh"

for bench in bench_scheduler bench_main_window bench_browser_open bench_ringing bench_loading \
    bench_sound_start bench_sound_watch bench_transaction; do
    echo "== $bench"
    "$root/build-release/bin/$bench"
done
echo "== bench_ringing --burst"
"$root/build-release/bin/bench_ringing" --burst
# The same without the daemon's lead: every reminder starts at its time.
echo "== bench_ringing --lead 0"
"$root/build-release/bin/bench_ringing" --lead 0
echo "== bench_ringing --lead 0 --burst"
"$root/build-release/bin/bench_ringing" --lead 0 --burst
