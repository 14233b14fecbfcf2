#!/usr/bin/env bash
# Configures and builds the Release folder (./build-release, $KORVANE_RELEASE_DIR
# or the folder given): what a user or packager builds, and what the Debian
# package is made from. Warnings do not stop it (a packager's compiler may
# know warnings ours does not); the tests and benchmarks are the main
# build's business. Built again over an up-to-date folder it costs seconds.
#
#   scripts/build-release.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${KORVANE_RELEASE_DIR:-$root/build-release}}"

generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR=1
fi

# Debian's hardening for programs that read files and MIDI from outside:
# checked string and memory functions, stack protection, read-only
# relocations bound at start. The optimisation stays the Release
# configuration's own (-O3); no debug information, and no paths of this
# checkout in the flags, so a clone in another folder shares the compiler
# cache.
cxxflags="" ldflags=""
if command -v dpkg-buildflags >/dev/null 2>&1; then
  export DEB_BUILD_MAINT_OPTIONS="hardening=+all reproducible=-fixfilepath,-fixdebugpath"
  export DEB_CXXFLAGS_MAINT_STRIP="-g -O2"
  cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
  ldflags="$(dpkg-buildflags --get LDFLAGS)"
fi

cmake -S "$root" -B "$build" "${generator[@]}" "${launcher[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DKORVANE_BUILD_TESTS=OFF -DKORVANE_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build" -j "${KORVANE_JOBS:-2}"
