#!/usr/bin/env bash
# Builds the Debian package of affilnet and checks it the way a user meets
# it: the files and dependencies it declares, `apt-get install` of the
# .deb, a run of the installed programs on the sample export, `man` on
# both pages, then `apt-get remove` leaving none of its files behind.
#
# Usage: tools/deb_check.sh [BUILD_DIR]
#   With BUILD_DIR, a configured release tree, the package is made there
#   (`cpack -G DEB`; tools/test.sh passes build/release). Without it, HEAD
#   is cloned into a temporary directory and built from clean first.
#
# Needs root for apt-get; without root it says so and skips (status 0).
# Checks on one machine take turns (a lock in /var/lock), and it refuses
# to run where affilnet is installed already, so it never removes an
# installation it did not make.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
say() { echo "deb_check: $*"; }
fail() { echo "deb_check: FAILED: $*" >&2; exit 1; }

if [ "$(id -u)" -ne 0 ]; then
  say "skipped: installing and removing a package needs root (run it as root, as CI does)"
  exit 0
fi
for tool in apt-get dpkg dpkg-deb dpkg-shlibdeps cmake cpack man git; do
  command -v "$tool" >/dev/null || fail "$tool is missing"
done

exec 9>/var/lock/affilnet-deb-check.lock
flock 9
if dpkg-query -W -f='${Status}' affilnet 2>/dev/null | grep -q 'ok installed'; then
  fail "the package affilnet is installed already; remove it first"
fi
for f in /usr/bin/affilnet /usr/bin/affilnet-report; do
  [ ! -e "$f" ] || fail "$f exists outside the package; not overwriting it"
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/affilnet-deb-check-XXXXXX")
installed=0
cleanup() {
  if [ $installed -eq 1 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq \
      -o DPkg::Lock::Timeout=300 affilnet >/dev/null 2>&1 || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

if [ $# -ge 1 ]; then
  build=$(cd "$1" && pwd)
else
  say "building HEAD in a clean clone"
  git clone -q "$root" "$scratch/src"
  build=$scratch/src/build
  cmake -S "$scratch/src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DAFFILNET_TESTS=OFF -DAFFILNET_BENCH=OFF >/dev/null
  cmake --build "$build" -j "$(nproc)" >/dev/null
fi

rm -f "$build"/affilnet_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/affilnet_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single affilnet_*.deb"
deb=${debs[0]}
say "package: $deb"
dpkg-deb -I "$deb"
dpkg-deb -c "$deb"

# Exactly the three programs and their pages; the libraries they need.
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort | tr '\n' ' ')
expected="./usr/bin/affilnet ./usr/bin/affilnet-convert ./usr/bin/affilnet-report ./usr/share/man/man1/affilnet-convert.1.gz ./usr/share/man/man1/affilnet-report.1.gz ./usr/share/man/man1/affilnet.1.gz "
[ "$files" = "$expected" ] || fail "files: $files"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libigraph; do
  grep -q "$lib" <<<"$depends" || fail "Depends has no $lib: $depends"
done
for field in Package Version Maintainer Section Description; do
  [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "no $field field"
done

cp "$deb" "$scratch/"
installed=1
(cd "$scratch" && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
  -o DPkg::Lock::Timeout=300 "./$(basename "$deb")" >"$scratch/apt.log" 2>&1) \
  || { cat "$scratch/apt.log" >&2; fail "apt-get install"; }
dpkg-query -W -f='${Status}\n' affilnet | grep -q 'install ok installed' \
  || fail "not installed"
owned=$(dpkg-query -L affilnet)

mkdir "$scratch/run"
cp "$root/tests/data/sample_export.txt" "$scratch/run/data.txt"
(cd "$scratch/run" && affilnet </dev/null >/dev/null) || fail "affilnet ended with $?"
[ -s "$scratch/run/mtrx.net" ] && [ -s "$scratch/run/fmtrx.net" ] \
  || fail "the installed affilnet wrote no networks"
affilnet-report --out "$scratch/report" "$scratch/run" >/dev/null \
  || fail "affilnet-report ended with $?"
[ -s "$scratch/report/report.html" ] || fail "no report.html"
for page in affilnet affilnet-report; do
  text=$(MANWIDTH=80 MANPAGER=cat man --warnings=w "$page" 2>"$scratch/man.err") \
    || fail "man $page (is /usr/share/man excluded from dpkg installs?)"
  [ ! -s "$scratch/man.err" ] || fail "man $page: $(cat "$scratch/man.err")"
  grep -q '^EXIT STATUS' <<<"$text" || fail "man $page shows no EXIT STATUS"
done
say "installed, ran affilnet and affilnet-report, read both pages"

DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq \
  -o DPkg::Lock::Timeout=300 affilnet >"$scratch/apt.log" 2>&1 \
  || { cat "$scratch/apt.log" >&2; fail "apt-get remove"; }
installed=0
if dpkg-query -W -f='${Status}' affilnet 2>/dev/null | grep -q 'ok installed'; then
  fail "still installed after apt-get remove"
fi
while read -r path; do
  [ -d "$path" ] || [ ! -e "$path" ] || fail "$path left behind"
done <<<"$owned"
say "removed cleanly; all passed"
