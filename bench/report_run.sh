#!/bin/bash
# Companion benchmark: affilnet-report against the run it reports on. In one
# script run it generates an export (bench/gen_export.py), runs affilnet on
# it (answer preset "N", so the import runs), then affilnet-report on the
# run's tables, and prints both wall times, their ratio (report / run) and
# the report's peak memory, both timed through a sync. Target: a ratio
# under 0.3. Then, when
# build/release/bench/bench_variants is at hand, the time of the variant
# search alone on the run's tables (BM_VariantSearchOnRun, best of its
# iterations) and the time the report took to read them.
#
# Usage: bench/report_run.sh [SIZE_MB]       (default: 100)
# Environment: AFFILNET_BIN, AFFILNET_REPORT_BIN, AFFILNET_VARIANTS_BENCH
#              (default: build/release/),
#              SCRATCH (default a new directory under /tmp, removed at the end),
#              SEED (default 1).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bin=$(realpath "${AFFILNET_BIN:-$here/../build/release/affilnet}")
report=$(realpath "${AFFILNET_REPORT_BIN:-$here/../build/release/affilnet-report}")
variants_bench=${AFFILNET_VARIANTS_BENCH:-$here/../build/release/bench/bench_variants}
seed=${SEED:-1}
mb=${1:-100}
if [ -n "${SCRATCH:-}" ]; then
  scratch=$SCRATCH; keep=1
else
  scratch=$(mktemp -d /tmp/affilnet-report-bench-XXXXXX); keep=0
fi
[ -x "$bin" ] || { echo "no binary at $bin" >&2; exit 1; }
[ -x "$report" ] || { echo "no binary at $report" >&2; exit 1; }

# "Elapsed (wall clock) time" and "Maximum resident set size" of time -v.
wall_of() {
  awk -F': ' '/Elapsed \(wall clock\)/ {
    n = split($2, p, ":"); s = 0
    for (i = 1; i <= n; i++) s = s * 60 + p[i]
    print s }' "$1"
}
peak_of() { awk -F': ' '/Maximum resident set size/ {print $2}' "$1"; }

dir=$scratch/run
rm -rf "$dir"; mkdir -p "$dir"
/usr/bin/python3 "$here/gen_export.py" "${mb}M" "$dir/data.txt" \
  --seed "$seed" 2>/dev/null
records=$(grep -c '^PT ' "$dir/data.txt" || true)

# Both are timed through a sync, so that neither leaves its writing to the
# page cache for the other to pay for.
sync
(cd "$dir" && /usr/bin/time -v -o "$scratch/run.time" sh -c \
   '"$0" </dev/null && sync' "$bin" >/dev/null 2>"$scratch/run.stderr") || {
  echo "affilnet failed:" >&2; cat "$scratch/run.stderr" >&2; exit 1; }
/usr/bin/time -v -o "$scratch/report.time" sh -c '"$0" "$@" && sync' \
  "$report" --out "$scratch/out" "$dir" 2>"$scratch/report.stderr" || {
  echo "affilnet-report failed:" >&2; cat "$scratch/report.stderr" >&2
  exit 1; }

run_wall=$(wall_of "$scratch/run.time")
report_wall=$(wall_of "$scratch/report.time")
printf '%-8s %9s %10s %10s %8s %10s %10s\n' input_mb records run_s \
  report_s ratio run_peak_mb report_peak_mb
printf '%-8s %9s %10.2f %10.2f %8.3f %10.1f %10.1f\n' "$mb" "$records" \
  "$run_wall" "$report_wall" "$(echo "$report_wall / $run_wall" | bc -l)" \
  "$(echo "$(peak_of "$scratch/run.time") / 1024" | bc -l)" \
  "$(echo "$(peak_of "$scratch/report.time") / 1024" | bc -l)"
if [ -x "$variants_bench" ]; then
  AFFILNET_BENCH_RUN=$dir "$variants_bench" --benchmark_filter=OnRun \
    --benchmark_format=csv 2>/dev/null |
    awk -F, '{ gsub(/"/, "") }
             NR == 1 { for (i = 1; i <= NF; i++) col[$i] = i; next }
             $1 == "BM_VariantSearchOnRun" {
               printf "variant search on the tables: %.1f ms wall, %.1f ms cpu\n",
                 $col["real_time"], $col["cpu_time"]
               printf "reading them (core, cs, cs1, csau, af): %.2f s\n",
                 $col["read_s"] }'
fi
[ "$keep" -eq 1 ] || rm -rf "$scratch"
