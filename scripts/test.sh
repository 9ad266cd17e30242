#!/usr/bin/env bash
# Installs what is needed, builds Tindrel with its tests, starts the services the tests use
# (D-Bus, PulseAudio with a null sink, Xvfb) and runs every test through CTest: once on the
# normal build and once on a build with AddressSanitizer and UndefinedBehaviorSanitizer; a clang
# build runs the fuzzers.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TINDREL_BUILD_DIR:-$root/build}
sanitized=${TINDREL_SANITIZED_BUILD_DIR:-$root/build-sanitize}
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
TINDREL_BUILD_DIR=$sanitized TINDREL_BUILD_TYPE=Debug \
    "$root/scripts/build.sh" -DTINDREL_SANITIZE=ON -DTINDREL_BENCH=OFF
# Once with clang, warnings as errors, with the fuzz targets; each fuzzer then runs a minute.
fuzz=${TINDREL_FUZZ_BUILD_DIR:-$root/build-fuzz}
CC=clang CXX=clang++ TINDREL_BUILD_DIR=$fuzz \
    "$root/scripts/build.sh" -DTINDREL_FUZZ=ON -DCMAKE_CXX_FLAGS=-Werror
"$root/scripts/fuzz.sh" "$fuzz"

# The Debian package, checked by the tests (lintian among them).
TINDREL_DEB=$("$root/scripts/package.sh")
export TINDREL_DEB

# shellcheck source=session.sh
. "$root/scripts/session.sh"

jobs=$(nproc)
ctest --test-dir "$build" --output-on-failure --timeout 900 -j "$jobs"
# Qt and its plugins keep caches to the end of the process; leaks are not what this run is for.
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$sanitized" --output-on-failure --timeout 900 -j "$jobs"
