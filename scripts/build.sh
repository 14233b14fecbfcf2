#!/usr/bin/env bash
# Configures and builds into ./build (or $KORVANE_BUILD_DIR).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KORVANE_BUILD_DIR:-$root/build}"
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
# A compiler cache makes a second build folder (a clean clone, another
# branch) cost little more than its link steps.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Paths inside the checkout count as relative, so a clone in another
  # folder finds what an earlier build left in the cache.
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR=1
fi
# A developer's build treats warnings as errors (CI's does too); a folder
# configured before that option existed gets it on its next build.
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" "${generator[@]}" "${launcher[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKORVANE_WERROR=ON "$@"
elif ! grep -q '^KORVANE_WERROR:BOOL=ON$' "$build/CMakeCache.txt"; then
  cmake -S "$root" -B "$build" -DKORVANE_WERROR=ON "$@" >/dev/null
fi
cmake --build "$build" -j "${KORVANE_JOBS:-2}"
