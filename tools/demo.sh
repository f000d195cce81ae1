#!/usr/bin/env bash
# Builds affilnet (release) and runs it without a terminal on the bundled
# sample export, copied as data.txt into a fresh scratch directory; then
# lists the files the run produced. The keys come from /dev/null, so every
# question takes its preset answer (the import runs) and an error report,
# if one comes up, is answered with Quit.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

need=()
# The build tree also configures the companions, which need igraph
# (the report) and simdjson, zlib and libcsv (the converter).
for pkg in cmake ninja-build g++ pkg-config libigraph-dev libsimdjson-dev \
           zlib1g-dev libcsv-dev; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' \
    || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
fi

cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DAFFILNET_TESTS=OFF -DAFFILNET_BENCH=OFF >/dev/null
cmake --build build/demo -j 2 --target affilnet

scratch=$(mktemp -d "${TMPDIR:-/tmp}/affilnet-demo-XXXXXX")
cp tests/data/sample_export.txt "$scratch/data.txt"
echo "== affilnet in $scratch"
status=0
(cd "$scratch" && "$root/build/demo/affilnet" </dev/null) || status=$?
echo "== exit status $status; files in $scratch:"
ls -l "$scratch"
