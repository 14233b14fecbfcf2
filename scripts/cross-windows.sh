#!/usr/bin/env bash
# Cross-compiles the libraries without windows, the command-line tool and
# their unit tests for 64-bit Windows with MinGW-w64, runs the tests under
# Wine and checks that `korvane.exe encode` prints the very bytes the Linux
# build prints for every configuration of the shipped library.
#
#   scripts/cross-windows.sh            # into ./build-windows
#   KORVANE_WINDOWS_DIR=/tmp/w scripts/cross-windows.sh
#
# The dependencies (GoogleTest, pugixml, RtMidi) are built from Debian's own
# sources into the build folder: GoogleTest from the googletest package,
# pugixml and RtMidi from their source packages. Nothing of it is committed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${KORVANE_WINDOWS_DIR:-$root/build-windows}"
linux="${KORVANE_BUILD_DIR:-$root/build}"
jobs="${KORVANE_JOBS:-2}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
deps="$out/deps"
prefix="$deps/prefix"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
started=$SECONDS

# --- what the machine needs ------------------------------------------------
# The project's own packages (cmake, ninja, pkg-config, ccache, the Linux
# build's libraries), then the cross compiler, Wine and the tools that unpack
# a Debian source package. The last ones are listed here rather than in
# install-deps.sh: only this script uses them.
"$root/scripts/install-deps.sh"
cross_packages=(g++-mingw-w64-x86-64 wine wine64 dpkg-dev googletest)
missing=()
for p in "${cross_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# Debian's 64-bit loader itself: the wine wrapper would ask for the 32-bit
# half on every start, which 64-bit programs do not need.
wine_cmd=/usr/lib/wine/wine64
[ -x "$wine_cmd" ] || wine_cmd="$(command -v wine64 || command -v wine || true)"
[ -n "$wine_cmd" ] || { echo "cross-windows: no wine found" >&2; exit 1; }
wineserver_cmd="$(command -v wineserver || echo /usr/lib/wine/wineserver64)"

launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR=1
fi
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi

# --- Debian source packages --------------------------------------------------
# apt-get source needs a deb-src entry. The script keeps one of its own in the
# build folder, taken at run time from where the machine gets the Linux
# package of the same library (same archive, suite, component and keyring),
# and points apt at it with private lists: the machine's own apt setup stays
# as it is.
apt_dir="$deps/apt"
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
          -o "Dir::State::status=/var/lib/dpkg/status" -o "APT::Sandbox::User=$(id -un)"
          -o "Debug::NoLocking=1")

# Prints "URI SUITE COMPONENT" of the archive the binary package comes from.
archive_of() {
  apt-cache policy "$1" | awk '$1 ~ /^[0-9]+$/ && $2 ~ /^[a-z]+:/ { split($3, sc, "/"); print $2, sc[1], sc[2]; exit }'
}

# The keyring the machine's own list names for that archive, if any.
keyring_of() {
  local uri="$1" f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    awk -v uri="$uri" 'BEGIN { RS = ""; FS = "\n" }
      { has = 0; key = ""
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^URIs:/) { n = split($i, u, /[ \t]+/); for (j = 2; j <= n; j++) if (u[j] == uri || u[j] == uri "/") has = 1 }
          if ($i ~ /^Signed-By:/) { key = $i; sub(/^Signed-By:[ \t]*/, "", key) }
        }
        if (has && key != "") { print key; exit } }' "$f"
  done | head -n1
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$f" ] || continue
    grep -E "^deb[[:space:]].*[[:space:]]${uri%/}/?[[:space:]]" "$f" | sed -n 's/.*signed-by=\([^] ]*\).*/\1/p'
  done | head -n1
}

fetch_source() {
  local source_pkg="$1" binary_pkg="$2" dest="$3"
  [ -f "$dest/.unpacked" ] && return 0
  mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  : > "$apt_dir/sources.list"
  read -r uri suite component < <(archive_of "$binary_pkg")
  [ -n "${uri:-}" ] || { echo "cross-windows: apt knows no archive for $binary_pkg" >&2; exit 1; }
  local key
  key="$(keyring_of "$uri")"
  {
    echo "Types: deb-src"
    echo "URIs: $uri"
    echo "Suites: $suite"
    echo "Components: $component"
    [ -n "$key" ] && echo "Signed-By: $key"
  } > "$apt_dir/parts/korvane-cross.sources"
  apt-get "${apt_opts[@]}" -qq update
  rm -rf "$dest" && mkdir -p "$dest"
  (cd "$dest" && apt-get "${apt_opts[@]}" -qq source "$source_pkg" >/dev/null)
  touch "$dest/.unpacked"
}

# Configures, builds and installs one dependency into the prefix.
build_dep() {
  local name="$1" src="$2"; shift 2
  [ -f "$deps/$name.installed" ] && return 0
  cmake -S "$src" -B "$deps/build-$name" "${generator[@]}" "${launcher[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKORVANE_WINDOWS_DEPS="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
  cmake --build "$deps/build-$name" -j "$jobs" >/dev/null
  cmake --install "$deps/build-$name" >/dev/null
  touch "$deps/$name.installed"
}

echo "== dependencies"
build_dep googletest /usr/src/googletest -DINSTALL_GTEST=ON -DBUILD_GMOCK=ON
fetch_source pugixml libpugixml-dev "$deps/src-pugixml"
build_dep pugixml "$(find "$deps/src-pugixml" -mindepth 1 -maxdepth 1 -type d | head -n1)" -DPUGIXML_BUILD_TESTS=OFF
fetch_source rtmidi librtmidi-dev "$deps/src-rtmidi"
build_dep rtmidi "$(find "$deps/src-rtmidi" -mindepth 1 -maxdepth 1 -type d | head -n1)" \
  -DRTMIDI_BUILD_TESTING=OFF -DRTMIDI_API_WINMM=ON -DRTMIDI_API_JACK=OFF
echo "   ready after $((SECONDS - started)) s"

# --- the program -------------------------------------------------------------
# Only the Qt-free part, and of it only the targets the checks below use.
test_targets=(texts_tests log_tests document_tests library_tests document_writer_tests transfer_tests
              readback_tests message_tests motorprofile_tests monitor_format_tests midi_service_tests)
echo "== cross build"
cmake -S "$root" -B "$out/build" "${generator[@]}" "${launcher[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKORVANE_WINDOWS_DEPS="$prefix" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DKORVANE_WERROR=ON -DKORVANE_WITH_QT=OFF -DKORVANE_BUILD_GUI=OFF \
  -DKORVANE_BUILD_BENCH=OFF -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST >/dev/null
cmake --build "$out/build" -j "$jobs" --target korvane "${test_targets[@]}"
echo "   built after $((SECONDS - started)) s"

# --- the tests under Wine ----------------------------------------------------
# A Wine prefix of its own in the build folder, no window, no debug chatter.
# The tests find their temporary folders and the shipped documents through
# the prefix's drive Z:, which is the Linux root.
export WINEPREFIX="$out/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=""
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$wine_cmd" wineboot --init >/dev/null 2>&1 || true
fi
# Every program of the prefix shares one wine server; started once, it ends
# with the script.
"$wineserver_cmd" -p >/dev/null 2>&1 || true
trap '"$wineserver_cmd" -k >/dev/null 2>&1 || true' EXIT

echo "== unit tests under Wine"
failed=()
summary=()
for t in "${test_targets[@]}"; do
  log="$out/$t.log"
  # A test program that hangs under Wine must not hold CI for ever.
  if timeout 600 "$wine_cmd" "$out/build/bin/$t.exe" --gtest_brief=1 >"$log" 2>&1; then
    status=ok
  else
    status=FAILED
    failed+=("$t")
    cat "$log"
  fi
  passed="$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\..*/\1/p' "$log" | tail -n1)"
  skipped="$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) tests\?[,.].*/\1/p' "$log" | tail -n1)"
  broken="$(sed -n 's/^\[  FAILED  \] \([0-9]*\) tests\?,.*/\1/p' "$log" | tail -n1)"
  summary+=("$(printf '%-24s %-6s %4s passed %3s skipped %3s failed' "$t" "$status" "${passed:-0}" "${skipped:-0}" \
    "${broken:-0}")")
done
printf '   %s\n' "${summary[@]}"

# --- the same bytes ----------------------------------------------------------
# The Linux korvane of the main build where there is one, else one built
# here without Qt; both encode through the same code.
echo "== korvane.exe encode against the Linux build"
linux_korvane="$linux/bin/korvane"
if [ -f "$linux/CMakeCache.txt" ]; then
  cmake --build "$linux" -j "$jobs" --target korvane >/dev/null
else
  cmake -S "$root" -B "$out/linux" "${generator[@]}" "${launcher[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DKORVANE_WITH_QT=OFF -DKORVANE_BUILD_GUI=OFF -DKORVANE_BUILD_TESTS=OFF -DKORVANE_BUILD_BENCH=OFF >/dev/null
  cmake --build "$out/linux" -j "$jobs" --target korvane >/dev/null
  linux_korvane="$out/linux/bin/korvane"
fi
library="$root/data/korvane.def"
# The names of the shipped configurations, read from the document itself.
mapfile -t configurations < <(grep -o '<set [^>]*name="[^"]*"' "$library" | sed 's/.*name="\([^"]*\)"/\1/' |
  sed 's/&amp;/\&/g; s/&quot;/"/g; s/&apos;/'"'"'/g; s/&lt;/</g; s/&gt;/>/g')
[ ${#configurations[@]} -gt 0 ] || { echo "cross-windows: no configuration found in $library" >&2; exit 1; }
differ=()
for c in "${configurations[@]}"; do
  # The packets on standard output and the exit code; Wine may add lines of
  # its own on standard error.
  rc_linux=0 rc_windows=0
  "$linux_korvane" encode "$library" "$c" >"$out/encode-linux.txt" 2>/dev/null || rc_linux=$?
  "$wine_cmd" "$out/build/bin/korvane.exe" encode "$library" "$c" >"$out/encode-windows.txt" 2>/dev/null ||
    rc_windows=$?
  if [ "$rc_linux" != "$rc_windows" ] || ! cmp -s "$out/encode-linux.txt" "$out/encode-windows.txt" ||
     [ ! -s "$out/encode-linux.txt" ]; then
    differ+=("$c")
  fi
done
echo "   ${#configurations[@]} configurations, $(( ${#configurations[@]} - ${#differ[@]} )) byte-identical"
for c in "${differ[@]}"; do echo "   differs: $c"; done

echo "   done after $((SECONDS - started)) s"
if [ ${#failed[@]} -gt 0 ] || [ ${#differ[@]} -gt 0 ]; then
  [ ${#failed[@]} -gt 0 ] && echo "cross-windows: failing under Wine: ${failed[*]}" >&2
  exit 1
fi
