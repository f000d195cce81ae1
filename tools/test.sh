#!/usr/bin/env bash
# Installs what the programs and the tests need (only when missing), builds
# the release and the AddressSanitizer+UBSan trees, and runs every test in
# both; then the Debian package check on the release tree (as root only).
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
# The companion affilnet-report also needs pkg-config and the igraph C
# library to build, and its tests a headless Chromium and PIL. The manual
# pages are checked with groff, mandoc and man; the package is made with
# dpkg-shlibdeps (dpkg-dev) and file. strace injects read errors into the
# end-to-end runs.
for pkg in cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev \
           clang libclang-rt-14-dev clang-format python3 python3-dbfread \
           python3-pyte python3-networkx python3-igraph gdal-bin \
           pkg-config libigraph-dev libsimdjson-dev zlib1g-dev libcsv-dev chromium python3-pil \
           groff-base mandoc man-db dpkg-dev file strace; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' \
    || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
fi

clang-format --dry-run --Werror $(git ls-files 'src/*.cc' 'src/*.h' 'tests/*.cc' \
  'tests/*.h' 'bench/*.cc' 'fuzz/*.cc')

tools/build_and_test.sh build/release -DCMAKE_BUILD_TYPE=Release
# The .deb of the release tree installs, runs and removes (skipped
# without root).
tools/deb_check.sh build/release

AFFILNET_TEST_ENV="UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1" \
  tools/build_and_test.sh build/asan -DCMAKE_BUILD_TYPE=Debug \
  -DAFFILNET_SANITIZE=ON -DAFFILNET_BENCH=OFF

# Benchmarks build in the release tree; one short smoke run each.
for bench in build/release/bench/bench_*; do
  [ -x "$bench" ] && "$bench" --benchmark_min_time=0.01 >/dev/null
done
# A libFuzzer smoke run of a minute per fuzz target, where clang is at hand.
if command -v clang++ >/dev/null; then
  tools/fuzz_smoke.sh "${AFFILNET_FUZZ_SECONDS:-60}"
fi
echo "all tests passed"
