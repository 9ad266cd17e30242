#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Compares a single prepared ring of two commits in one session: builds the program and the daemon
# of each in release mode, each in a temporary worktree under /tmp (removed at the end), and
# bench_ringing once, from the commit --bench names (this checkout's HEAD by default), so that
# both are watched the same way. Then runs bench_ringing's prepared path alternately A, B, A, B,
# ... and prints each run's medians (due -> saved Off, due -> mapped, due -> first sample, and the
# warm floor of the same run) with the load at its start, and at the end each commit's spread:
# the least and the most of its runs' medians. The figures are about spread, not speed: run both
# on the same machine under the same load.
#
# Usage: scripts/bench-compare.sh [--rounds N] [--rings N] [--jobs N] [--bench COMMIT] A B
#        (3 rounds of 20 rings each, 4 build jobs)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

rounds=3
rings=20
jobs=4
bench_commit=HEAD
usage() {
    sed -n 's/^# Usage: /usage: /p' "$0" >&2
    exit 2
}
while [ $# -gt 0 ]; do
    case "$1" in
    --rounds) rounds=${2:?}; shift 2 ;;
    --rings) rings=${2:?}; shift 2 ;;
    --jobs) jobs=${2:?}; shift 2 ;;
    --bench) bench_commit=${2:?}; shift 2 ;;
    -*) usage ;;
    *) break ;;
    esac
done
[ $# -eq 2 ] || usage

commit_of() { git -C "$root" rev-parse --verify --quiet "$1^{commit}" || {
    echo "bench-compare: no commit $1" >&2
    exit 2
}; }
sha_a=$(commit_of "$1")
sha_b=$(commit_of "$2")
sha_bench=$(commit_of "$bench_commit")

work=$(mktemp -d /tmp/tindrel-bench-compare.XXXXXX)
worktrees=()
cleanup() {
    for tree in "${worktrees[@]}"; do
        git -C "$root" worktree remove --force "$tree" >/dev/null 2>&1 || true
    done
    rm -rf "$work"
    git -C "$root" worktree prune
}
trap cleanup EXIT

# One worktree a commit, built once however many roles it has; sets built_bin to its bin folder.
built_bin=""
build() {
    local sha=$1 targets=$2 tree="$work/${1:0:12}"
    if [ ! -d "$tree" ]; then
        git -C "$root" worktree add --quiet --detach "$tree" "$sha"
        worktrees+=("$tree")
        (cd "$tree" && cmake --preset release >"$tree.configure.log" 2>&1) || {
            echo "bench-compare: configuring ${sha:0:12} failed, see $tree.configure.log" >&2
            return 1
        }
    fi
    # shellcheck disable=SC2086 # the targets are words
    (cd "$tree" && cmake --build build-release -j "$jobs" --target $targets \
        >>"$tree.build.log" 2>&1) || {
        echo "bench-compare: building ${sha:0:12} failed, see $tree.build.log" >&2
        return 1
    }
    built_bin="$tree/build-release/bin"
}

echo "building A ${sha_a:0:12}, B ${sha_b:0:12} and bench_ringing of ${sha_bench:0:12}" \
    "($jobs jobs)"
build "$sha_bench" bench_ringing
bench_bin=$built_bin
build "$sha_a" "tindrel tindrel-scheduler"
bin_a=$built_bin
build "$sha_b" "tindrel tindrel-scheduler"
bin_b=$built_bin

# shellcheck source=session.sh disable=SC1091
. "$root/scripts/session.sh"
# The session's own EXIT trap, and the worktrees' removal.
trap 'tindrel_session_stop; cleanup' EXIT

results="$work/results"
: >"$results"
load() { cut -d' ' -f1-3 /proc/loadavg; }
echo "each run: $rings rings on the prepared path; medians in ms after the due second"
printf '%-3s %5s %8s %8s %8s %8s %8s  %s\n' "" run saved mapped sound w.mapped w.sound \
    "load (1, 5, 15 min)"
for round in $(seq 1 "$rounds"); do
    for side in A B; do
        bin=$bin_a
        [ "$side" = B ] && bin=$bin_b
        started_load=$(load)
        log="$work/$side-$round.log"
        if ! "$bench_bin/bench_ringing" --programs "$bin" "$rings" 0 >"$log" 2>&1; then
            echo "bench-compare: run $side $round failed:" >&2
            tail -5 "$log" >&2
            exit 1
        fi
        # "run medians (ms): saved S mapped M sound N warm-mapped W warm-sound V"
        read -r saved mapped sound warm_mapped warm_sound < <(awk \
            '/^run medians/ { print $5, $7, $9, $11, $13 }' "$log")
        printf '%-3s %5s %8s %8s %8s %8s %8s  %s\n' "$side" "$round" "$saved" "$mapped" \
            "$sound" "$warm_mapped" "$warm_sound" "$started_load"
        echo "$side $saved $mapped $sound $warm_mapped $warm_sound" >>"$results"
    done
done

echo
echo "spread over $rounds runs (least..most of the runs' medians, ms)"
awk -v a="${sha_a:0:12}" -v b="${sha_b:0:12}" '
    {
        for (i = 2; i <= 6; ++i) {
            key = $1 SUBSEP i
            if (!(key in low) || $i < low[key]) low[key] = $i
            if (!(key in high) || $i > high[key]) high[key] = $i
        }
    }
    END {
        printf "%-16s %13s %13s %13s %13s %13s\n", "", "saved", "mapped", "sound", "w.mapped",
            "w.sound"
        split("A B", sides, " ")
        for (s = 1; s <= 2; ++s) {
            side = sides[s]
            printf "%-16s", side " " (side == "A" ? a : b)
            for (i = 2; i <= 6; ++i)
                printf " %13s", sprintf("%.1f..%.1f", low[side SUBSEP i], high[side SUBSEP i])
            printf "\n"
        }
    }' "$results"
echo "load at the end: $(load)"
