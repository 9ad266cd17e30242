#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is needed, builds Tindrel with its tests, starts the services the tests use
# (D-Bus, PulseAudio with a null sink, Xvfb) and runs every test through CTest: once on the
# normal build and once on a build with AddressSanitizer and UndefinedBehaviorSanitizer (the
# presets default and sanitize of CMakePresets.json); a clang build (the fuzz preset) runs the
# fuzzers.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh default
scripts/build.sh sanitize
# Once with clang, warnings as errors, with the fuzz targets; each fuzzer then runs a minute.
scripts/build.sh fuzz
scripts/fuzz.sh build-fuzz

# The Debian package, checked by the tests (lintian among them).
TINDREL_DEB=$(scripts/package.sh)
export TINDREL_DEB

# shellcheck source=session.sh
. scripts/session.sh

jobs=$(nproc)
ctest --preset default -j "$jobs"
ctest --preset sanitize -j "$jobs"
