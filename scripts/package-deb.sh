#!/usr/bin/env bash
# Builds the Debian package of the editor, korvane and korvane-sim from the
# Release folder (scripts/build-release.sh, reused when it is up to date)
# and prints the package's path as the last line.
#
#   scripts/package-deb.sh [BUILD_DIR]
#   sudo apt-get install ./build-release/korvane-editor_*.deb
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${KORVANE_RELEASE_DIR:-$root/build-release}}"

"$root/scripts/build-release.sh" "$build" >&2
if ! grep -q '^KORVANE_BUILD_GUI:BOOL=ON$' "$build/CMakeCache.txt"; then
  echo "package-deb.sh: $build is configured without the editor (KORVANE_BUILD_GUI=OFF)" >&2
  exit 1
fi

# A package left from an earlier version must not be taken for this one,
# and CPack's staging folder starts empty so nothing removed from the
# install rules lingers in the package.
# The Debian changelog is dated by the last commit rather than by the clock,
# so the same sources give the same package text.
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && stamp=$(git -C "$root" log -1 --format=%ct 2>/dev/null); then
  export SOURCE_DATE_EPOCH=$stamp
fi
rm -rf "$build"/korvane-editor_*.deb "$build/_CPack_Packages"
(cd "$build" && cpack -G DEB) >&2
debs=("$build"/korvane-editor_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "package-deb.sh: cpack made no package" >&2
  exit 1
fi
echo "$(cd "$(dirname "${debs[0]}")" && pwd)/$(basename "${debs[0]}")"
