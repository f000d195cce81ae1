#!/bin/bash
# Companion benchmark: affilnet-convert against the floors of its input and
# output, in one script run. For each generated corpus it times the
# conversion on one core (--jobs 1) and gives it as a ratio to its floor:
#   plain input: `cat FILE >/dev/null` plus writing the output's bytes
#                (`head -c BYTES /dev/zero >FILE`) in the same directory;
#   gzip input:  `zcat FILE >/dev/null`.
# Target: a ratio under 2. Corpora: Web of Science plain text
# (bench/gen_export.py), OpenAlex JSON Lines and its gzip
# (bench/gen_openalex.py), Scopus CSV (bench/gen_scopus.py); a generator that
# is not there yet is skipped with a line that says so.
# Then the end-to-end figure on the JSON Lines corpus: convert (all cores),
# affilnet on every part with xargs -P, affilnet-report on all parts.
#
# Usage: bench/convert_run.sh [JSONL_MB [CSV_MB [WOS_MB]]]
#        (default: 1000 500 500)
# Environment: AFFILNET_CONVERT_BIN, AFFILNET_BIN, AFFILNET_REPORT_BIN
#              (default: build/release/), PART_MB (default 1900),
#              SCRATCH (default a new directory under /tmp, removed at the
#              end), SEED (default 1).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
convert=$(realpath "${AFFILNET_CONVERT_BIN:-$here/../build/release/affilnet-convert}")
bin=$(realpath "${AFFILNET_BIN:-$here/../build/release/affilnet}")
report=$(realpath "${AFFILNET_REPORT_BIN:-$here/../build/release/affilnet-report}")
seed=${SEED:-1}
jsonl_mb=${1:-1000}
csv_mb=${2:-500}
wos_mb=${3:-500}
part_mb=${PART_MB:-1900}
if [ -n "${SCRATCH:-}" ]; then
  scratch=$SCRATCH; keep=1
else
  scratch=$(mktemp -d /tmp/affilnet-convert-bench-XXXXXX); keep=0
fi
cleanup() { [ "$keep" = 1 ] || rm -rf "$scratch"; }
trap cleanup EXIT
for b in "$convert" "$bin" "$report"; do
  [ -x "$b" ] || { echo "no binary at $b" >&2; exit 1; }
done

# Wall seconds and peak resident MB of a command, from time -v.
timed() {  # timed NAME COMMAND...
  local name=$1; shift
  /usr/bin/time -v -o "$scratch/$name.time" "$@" \
    >"$scratch/$name.out" 2>"$scratch/$name.err" || {
    echo "$name failed:" >&2; cat "$scratch/$name.err" >&2; exit 1; }
}
wall_of() {
  awk -F': ' '/Elapsed \(wall clock\)/ {
    n = split($2, p, ":"); s = 0
    for (i = 1; i <= n; i++) s = s * 60 + p[i]
    print s }' "$scratch/$1.time"
}
peak_of() {
  awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2 / 1024}' \
    "$scratch/$1.time"
}

printf '%-14s %9s %9s %9s %9s %7s %8s\n' corpus input_mb output_mb \
  convert_s floor_s ratio peak_mb

# bench NAME FILE GZIP(0/1)
bench() {
  local name=$1 file=$2 gz=$3 out=$scratch/out-$1
  rm -rf "$out"
  sync
  timed "$name-convert" "$convert" --jobs 1 --part-mb "$part_mb" \
    --out "$out" "$file"
  local bytes
  bytes=$(find "$out" -name data.txt -printf '%s\n' | awk '{s += $1} END {print s}')
  if [ "$gz" = 1 ]; then
    timed "$name-floor" sh -c 'zcat "$1" >/dev/null' sh "$file"
  else
    timed "$name-floor" sh -c 'cat "$1" >/dev/null &&
      head -c "$2" /dev/zero >"$3/floor.out" && rm -f "$3/floor.out"' \
      sh "$file" "$bytes" "$scratch"
  fi
  local c f
  c=$(wall_of "$name-convert"); f=$(wall_of "$name-floor")
  printf '%-14s %9.1f %9.1f %9.2f %9.2f %7.2f %8s\n' "$name" \
    "$(echo "$(stat -c %s "$file") / 1048576" | bc -l)" \
    "$(echo "$bytes / 1048576" | bc -l)" "$c" "$f" \
    "$(echo "$c / ($f + 0.005)" | bc -l)" "$(peak_of "$name-convert")"
  rm -rf "$out"
}

wos=$scratch/wos.txt
/usr/bin/python3 "$here/gen_export.py" "${wos_mb}M" "$wos" --seed "$seed" \
  2>/dev/null
bench wos-plain "$wos" 0
rm -f "$wos"

jsonl=""
if [ -f "$here/gen_scopus.py" ]; then
  csv=$scratch/scopus.csv
  /usr/bin/python3 "$here/gen_scopus.py" "$csv_mb" "$csv"
  bench scopus-csv "$csv" 0
  rm -f "$csv"
else
  echo "scopus-csv     skipped: bench/gen_scopus.py is not there yet"
fi
if [ -f "$here/gen_openalex.py" ]; then
  jsonl=$scratch/works.jsonl
  /usr/bin/python3 "$here/gen_openalex.py" "$jsonl_mb" "$jsonl"
  bench openalex-jsonl "$jsonl" 0
  gzip -1 -c "$jsonl" >"$jsonl.gz"
  bench openalex-gz "$jsonl.gz" 1
  rm -f "$jsonl.gz"
else
  echo "openalex       skipped: bench/gen_openalex.py is not there yet"
fi

# End to end: convert, one affilnet run a part (all at once), the report.
if [ -z "$jsonl" ]; then
  e2e_input=$scratch/wos-e2e.txt
  /usr/bin/python3 "$here/gen_export.py" "${wos_mb}M" "$e2e_input" \
    --seed "$seed" 2>/dev/null
  e2e_name="wos-plain ${wos_mb} MB"
else
  e2e_input=$jsonl
  e2e_name="openalex-jsonl ${jsonl_mb} MB"
fi
e2e=$scratch/e2e
rm -rf "$e2e"
start=$(date +%s.%N)
"$convert" --part-mb "$part_mb" --out "$e2e" "$e2e_input" 2>/dev/null
after_convert=$(date +%s.%N)
if [ -f "$e2e/data.txt" ]; then
  mkdir -p "$e2e/part-001" && mv "$e2e/data.txt" "$e2e/part-001/"
fi
ls -d "$e2e"/part-*/ | xargs -P "$(nproc)" -I{} sh -c \
  'cd "{}" && "$0" </dev/null >/dev/null 2>&1' "$bin"
after_runs=$(date +%s.%N)
"$report" --out "$e2e/report" "$e2e"/part-*/ >/dev/null 2>&1
done_at=$(date +%s.%N)
parts=$(ls -d "$e2e"/part-*/ | wc -l)
printf '\nend to end on %s: %d part(s); convert %.1f s, runs %.1f s, report %.1f s, total %.1f s\n' \
  "$e2e_name" "$parts" "$(echo "$after_convert - $start" | bc -l)" \
  "$(echo "$after_runs - $after_convert" | bc -l)" \
  "$(echo "$done_at - $after_runs" | bc -l)" "$(echo "$done_at - $start" | bc -l)"
