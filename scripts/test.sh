#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is needed, builds Tindrel with its tests, starts the services the tests use
# (D-Bus, PulseAudio with a null sink, Xvfb) and runs every test through CTest: once on the
# normal build and once on a build with AddressSanitizer and UndefinedBehaviorSanitizer (the
# presets default and sanitize of CMakePresets.json); a clang build (the fuzz preset) runs the
# fuzzers. The two suites run side by side.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh default
scripts/build.sh sanitize
# The program, the daemon and the fuzz targets once with clang, warnings as errors (the tests and
# benchmarks are left out, for time); each fuzzer then runs a minute.
scripts/build.sh fuzz
scripts/fuzz.sh build-fuzz

# The Debian package, checked by the tests (lintian among them).
TINDREL_DEB=$(scripts/package.sh)
export TINDREL_DEB

# The two builds' suites run at once, each in a session of its own (its own bus, sound server
# and display), which the tests of the widgets and the platform share; each end-to-end test
# starts one more for itself (in-session.sh). Each line says which suite it comes from.
jobs=$(nproc)
run_suite() {
    # shellcheck source=session.sh
    . scripts/session.sh
    ctest --preset "$1" -j "$jobs" 2>&1 | sed -u "s/^/[$1] /"
}
run_suite default &
default_suite=$!
sanitize_status=0
run_suite sanitize || sanitize_status=$?
default_status=0
wait "$default_suite" || default_status=$?
[ "$default_status" -eq 0 ] && [ "$sanitize_status" -eq 0 ]
