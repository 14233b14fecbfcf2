#!/usr/bin/env bash
# Tries the Debian package the way a user meets it: installs it on this
# machine with apt-get (which fetches nothing the machine lacks, or what is
# missing from its archive), runs the installed programs from /usr/bin,
# starts the installed editor without a screen and closes it, runs lintian
# on the package, and removes it again, checking that nothing of it stays
# behind. Needs root or sudo. With BUILD_DIR, the installed korvane must
# encode exactly as the build's korvane does.
#
#   scripts/check-deb.sh PACKAGE.deb [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -lt 1 ] || [ ! -f "$1" ]; then
  echo "usage: check-deb.sh PACKAGE.deb [BUILD_DIR]" >&2
  exit 2
fi
deb=$(realpath "$1")
build=""
if [ -n "${2:-}" ]; then build=$(realpath "$2"); fi
name=$(dpkg-deb -f "$deb" Package)
version=$(dpkg-deb -f "$deb" Version)
upstream=${version%-*}
id=example.quillon.KorvaneEditor

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
apt() { $SUDO env DEBIAN_FRONTEND=noninteractive apt-get "$@"; }
installed() { dpkg-query -W -f='${db:Status-Status}' "$name" 2>/dev/null | grep -qx installed; }

work=$(mktemp -d)
editor_pid=
ours=0
cleanup() {
  if [ -n "$editor_pid" ] && kill -0 "$editor_pid" 2>/dev/null; then kill -KILL "$editor_pid"; fi
  # A check that stops half-way still takes its package off the machine.
  if [ "$ours" = 1 ]; then apt remove -y -qq "$name" >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Removing a package someone installed on purpose is not this script's call.
if installed; then
  echo "check-deb.sh: $name is installed on this machine already; remove it first" >&2
  exit 1
fi

# dpkg-shlibdeps worked out what the programs are linked with; without it
# the package would install on a machine that cannot run it.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 librtmidi6 libpugixml1v5; do
  case $depends in *"$lib "*) ;; *) fail "Depends lacks $lib: $depends" ;; esac
done

echo "== lintian"
lintian --fail-on error "$deb" || fail "lintian reports errors"

# The package's folders that do not exist yet must be gone again after the
# removal; folders other packages share stay.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -n 's|^\./\(.*[^/]\)/$|/\1|p' >"$work/folders"
while read -r d; do
  if [ ! -e "$d" ]; then echo "$d"; fi
done <"$work/folders" >"$work/new-folders"

echo "== apt-get install $deb"
ours=1
if ! apt install -y -qq --no-install-recommends "$deb" >"$work/apt.log" 2>&1; then
  cat "$work/apt.log"
  fail "apt-get install"
  exit 1
fi
installed || fail "$name is not installed after apt-get install"

# Regular files only: the folders /usr/bin, /usr/share/man/man1 ... are
# shared with other packages.
dpkg -L "$name" >"$work/paths"
while read -r path; do
  if [ -f "$path" ]; then echo "$path"; fi
done <"$work/paths" | sort >"$work/files"
echo "$(wc -l <"$work/files") files installed"
while read -r f; do
  case $f in /usr/*) ;; *) fail "installed outside /usr: $f" ;; esac
done <"$work/files"
expected=(
  /usr/bin/korvane-editor /usr/bin/korvane /usr/bin/korvane-sim
  /usr/share/korvane/korvane.def /usr/share/korvane/motorprofile.def
  /usr/share/korvane/Anleitung_deu.html /usr/share/korvane/Manual_en.html
  "/usr/share/applications/$id.desktop" "/usr/share/metainfo/$id.metainfo.xml"
  "/usr/share/icons/hicolor/scalable/apps/$id.svg" "/usr/share/icons/hicolor/48x48/apps/$id.png"
  /usr/share/man/man1/korvane.1.gz /usr/share/man/man1/korvane-sim.1.gz /usr/share/man/man1/korvane-editor.1.gz
  "/usr/share/doc/$name/copyright" "/usr/share/doc/$name/changelog.Debian.gz"
)
for f in "${expected[@]}"; do
  grep -qx "$f" "$work/files" || fail "not in the package: $f"
done
for page in korvane korvane-sim korvane-editor; do
  gzip -t "/usr/share/man/man1/$page.1.gz" 2>/dev/null || fail "man page $page is not gzip"
done
cmp -s /usr/share/korvane/korvane.def "$root/data/korvane.def" || fail "installed korvane.def differs from data/"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "/usr/share/applications/$id.desktop" || fail "desktop-file-validate"
fi

echo "== the installed programs"
export QT_QPA_PLATFORM=offscreen
cd "$work"
for exe in korvane korvane-sim korvane-editor; do
  [ "$(command -v "$exe")" = "/usr/bin/$exe" ] || fail "$exe is not found as /usr/bin/$exe"
done
# korvane-sim's --version sets the firmware version it pretends to have.
for exe in korvane korvane-editor; do
  got=$("/usr/bin/$exe" --version 2>&1) || fail "$exe --version failed"
  echo "$got"
  [ "$got" = "$exe $upstream" ] || fail "$exe --version printed '$got', not '$exe $upstream'"
done
/usr/bin/korvane encode /usr/share/korvane/korvane.def "CC Standard" >"$work/encoded" || fail "korvane encode failed"
echo "korvane encode: $(wc -l <"$work/encoded") packets"
[ -s "$work/encoded" ] || fail "korvane encode printed nothing"
if [ -n "$build" ]; then
  "$build/bin/korvane" encode /usr/share/korvane/korvane.def "CC Standard" | cmp -s - "$work/encoded" ||
    fail "the installed korvane encodes differently from $build/bin/korvane"
fi
/usr/bin/korvane-sim --help >/dev/null || fail "korvane-sim --help failed"

# The installed editor with a home of its own: it finds its defaults in
# /usr/share/korvane, makes its working copies from them, and ends cleanly
# on SIGTERM, which it handles by closing its window.
home=$work/home
mkdir -p "$home/data" "$home/config" "$home/cache" "$home/run"
chmod 700 "$home/run"
log=$home/data/Pellux3/logs/Korvane.log
HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache \
  XDG_RUNTIME_DIR=$home/run /usr/bin/korvane-editor >"$work/editor.out" 2>&1 &
editor_pid=$!
for _ in $(seq 1 600); do
  grep -q "program folder: " "$log" 2>/dev/null && break
  kill -0 "$editor_pid" 2>/dev/null || break
  sleep 0.1
done
# The log's lines end in CR LF.
tr -d '\r' <"$log" 2>/dev/null | grep -q "program folder: /usr/share/korvane\$" ||
  fail "the installed editor did not report /usr/share/korvane: $(grep 'program folder' "$log" 2>/dev/null)"
cmp -s /usr/share/korvane/korvane.def "$home/data/Pellux3/korvane.xml" || fail "korvane.xml not made from the default"
kill -TERM "$editor_pid" 2>/dev/null || true
status=0
wait "$editor_pid" || status=$?
editor_pid=
[ "$status" -eq 0 ] || fail "the editor ended with status $status after SIGTERM: $(cat "$work/editor.out")"
[ "$(tail -n 1 "$log" | tr -d '\r' | sed 's/.* //')" = "Close" ] || fail "the log does not end with Close"
echo "editor started and closed"

echo "== apt-get remove $name"
cd "$root"
apt remove -y -qq "$name" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get remove"; }
ours=0
if installed; then fail "$name is still installed after apt-get remove"; fi
while read -r f; do
  if [ -e "$f" ]; then fail "left after removal: $f"; fi
done <"$work/files"
while read -r d; do
  if [ -e "$d" ]; then fail "left after removal: $d"; fi
done <"$work/new-folders"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "package $name $version installs, runs and removes cleanly"
