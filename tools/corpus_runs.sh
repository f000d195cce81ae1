#!/usr/bin/env bash
# Whole runs for before/after comparisons: runs an affilnet binary without a
# terminal on every export of ../shared/data/wos and on a generated export,
# one directory each under OUT, keeping every file the run wrote (the input
# copy removed) and its standard output, standard error and exit status.
# Compare two such trees with tools/compare_runs.py.
#
# Usage: tools/corpus_runs.sh BIN OUT [GENERATED_SIZE ...]   (default size: 25M)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(realpath "$1"); out=$2; shift 2
sizes=("$@"); [ ${#sizes[@]} -eq 0 ] && sizes=(25M)
wos=${AFFILNET_SHARED_WOS:-$here/../../shared/data/wos}
mkdir -p "$out"

run() {  # run NAME INPUT
  local dir=$out/$1
  rm -rf "$dir"; mkdir -p "$dir"
  cp "$2" "$dir/data.txt"
  local status=0
  (cd "$dir" && "$bin" </dev/null >../"$1".stdout 2>../"$1".stderr) || status=$?
  echo "$status" >"$out/$1.status"
  rm -f "$dir/data.txt"
  printf '%-50s status %s\n' "$1" "$status"
}

for f in "$wos"/*.txt; do run "$(basename "$f" .txt)" "$f"; done
for size in "${sizes[@]}"; do
  gen=$(mktemp "${TMPDIR:-/tmp}/affilnet-gen-XXXXXX")
  /usr/bin/python3 "$here/../bench/gen_export.py" "$size" "$gen" --seed 1 2>/dev/null
  run "generated_$size" "$gen"
  rm -f "$gen"
done
