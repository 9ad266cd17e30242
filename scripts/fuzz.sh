#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs each libFuzzer target of a fuzz build (the fuzz preset, in build-fuzz/) for
# TINDREL_FUZZ_SECONDS (60; the session file and rang record half of it) at once, seeded from
# the test fixtures, under the limits that make a costly input count as a failure. An input that fails is printed in hex, to become a fixture.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-fuzz}
seconds=${TINDREL_FUZZ_SECONDS:-60}
# ASan keeps freed memory in quarantine, 256 MiB by default: over a minute of runs it alone would
# pass the RSS limit, which is meant for what one input costs.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16}
work=$(mktemp -d "${TMPDIR:-/tmp}/tindrel-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT

declare -A seeds=(
    [fuzz_alarm_file]="$root/tests/data $root/tests/data/hostile $root/tests/data/encodings"
    [fuzz_settings_file]="$root/tests/data $root/tests/data/hostile $root/tests/data/encodings"
    [fuzz_registration]="$root/tests/fuzz/seeds/registration"
    [fuzz_session_file]="$root/tests/fuzz/seeds/session"
    [fuzz_rang_record]="$root/tests/fuzz/seeds/rang"
)
# The two small line formats are covered in half the time.
half=$((seconds > 1 ? seconds / 2 : seconds)) # 0 would mean no limit
declare -A limits=([fuzz_session_file]=$half [fuzz_rang_record]=$half)
pids=()
for target in "${!seeds[@]}"; do
    mkdir -p "$work/$target/corpus" "$work/$target/failed"
    # shellcheck disable=SC2086 # the seed folders are separate arguments
    "$build/bin/$target" -rss_limit_mb=256 -timeout=2 \
        -max_total_time="${limits[$target]:-$seconds}" -max_len=65536 \
        -artifact_prefix="$work/$target/failed/" "$work/$target/corpus" ${seeds[$target]} \
        >"$work/$target/log" 2>&1 &
    pids+=("$!")
done
failed=0
for pid in "${pids[@]}"; do
    wait "$pid" || failed=1
done
for target in "${!seeds[@]}"; do
    echo "== $target: $(grep -E '^#[0-9]+.*DONE|^Done' "$work/$target/log" | tail -1)"
    for input in "$work/$target/failed"/*; do
        [ -e "$input" ] || continue
        failed=1
        tail -n 40 "$work/$target/log"
        echo "failing input $(basename "$input"):"
        od -A d -t x1 "$input" | head -n 64
    done
done
exit "$failed"
