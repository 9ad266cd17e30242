#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package tindrel_<version>_<arch>.deb into build-package/ (the package preset)
# and prints its path, alone, on standard output. The release date in it is the last commit's.
# It is compiled and linked with the hardening Debian builds with (dpkg-buildflags with every
# hardening feature: fortify, stack protector, read-only relocations bound at start, PIE).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-package
"$root/scripts/deps.sh" >&2
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)
fi
export SOURCE_DATE_EPOCH
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cd "$root"
# CMake reads no CPPFLAGS: the preprocessor's flags (_FORTIFY_SOURCE) join the compiler's.
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
"$root/scripts/build.sh" package "-DCMAKE_CXX_FLAGS=$cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" >&2
(cd "$build" && cpack -G DEB >&2)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$build/tindrel_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || {
    echo "package: no $deb" >&2
    exit 1
}
echo "$deb"
