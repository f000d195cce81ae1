#!/bin/bash
# Companion benchmark: the report's memory on one record of many addresses.
# It writes an export of a single record with N addresses (default 10,000),
# each a different institution, naming one of 999 authors in turn (the
# most an author position field holds), runs affilnet on it and
# then affilnet-report on the run under /usr/bin/time, and prints the
# report's peak memory, the institution network's edges (as the page's
# summary counts them) and the bytes an edge, beside affilnet's own peak.
# Target: under 40 bytes an edge (an edge takes 32, the order of pairs.csv 4).
#
# Usage: bench/report_wide_record.sh [N]        (default: 10000)
# Environment: AFFILNET_BIN, AFFILNET_REPORT_BIN (default: build/release/),
#              SCRATCH (default a new directory under /tmp, removed at the end).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bin=$(realpath "${AFFILNET_BIN:-$here/../build/release/affilnet}")
report=$(realpath "${AFFILNET_REPORT_BIN:-$here/../build/release/affilnet-report}")
n=${1:-10000}
if [ -n "${SCRATCH:-}" ]; then
  scratch=$SCRATCH; keep=1
else
  scratch=$(mktemp -d /tmp/affilnet-wide-record-XXXXXX); keep=0
fi
[ -x "$bin" ] || { echo "no binary at $bin" >&2; exit 1; }
[ -x "$report" ] || { echo "no binary at $report" >&2; exit 1; }

dir=$scratch/run
if [ ! -f "$dir/cs1.dbf" ]; then
  rm -rf "$dir"; mkdir -p "$dir"
  /usr/bin/python3 - "$n" "$dir/data.txt" <<'PY'
import sys
n, path = int(sys.argv[1]), sys.argv[2]
authors = min(n, 999)
short = ["Auth%03d, A" % i for i in range(authors)]
full = ["Auth%03d, Anne" % i for i in range(authors)]
def tagged(tag, items):
    return [tag + " " + items[0]] + ["   " + item for item in items[1:]]
lines = ["FN Thomson Reuters Web of Science", "VR 1.0", "PT J"]
lines += tagged("AU", short) + tagged("AF", full)
lines += ["TI One record of many addresses", "SO Journal"]
lines += tagged("C1", ["[%s] Inst%05d Univ, Dept Phys, City%d, Country%d."
                       % (full[i % authors], i, i % 97, i % 150)
                       for i in range(n)])
lines += ["PY 2020", "UT WOS:000000000000001", "ER", "", "EF"]
with open(path, "w") as f:
    f.write("\n".join(lines) + "\n")
PY
  (cd "$dir" && /usr/bin/time -f %M -o "$scratch/run.peak" "$bin" </dev/null \
     >/dev/null 2>"$scratch/run.stderr") || {
    echo "affilnet failed:" >&2; cat "$scratch/run.stderr" >&2; exit 1; }
fi
/usr/bin/time -f "%M %e" -o "$scratch/report.time" "$report" \
  --out "$scratch/out" "$dir" 2>"$scratch/report.stderr" || {
  echo "affilnet-report failed:" >&2; cat "$scratch/report.stderr" >&2; exit 1; }

read -r peak_kb wall <"$scratch/report.time"
edges=$(grep -o '"edges":[0-9]*' "$scratch/out/report.html" | head -1 |
  cut -d: -f2)
printf '%-9s %12s %14s %10s %14s\n' addresses edges report_peak_mb \
  report_s bytes_per_edge
printf '%-9s %12s %14.1f %10s %14.1f\n' "$n" "$edges" \
  "$(echo "$peak_kb / 1024" | bc -l)" "$wall" \
  "$(echo "$peak_kb * 1024 / $edges" | bc -l)"
[ -f "$scratch/run.peak" ] &&
  printf 'affilnet on the same export: %.1f MB peak\n' \
    "$(echo "$(cat "$scratch/run.peak") / 1024" | bc -l)"
[ "$keep" -eq 1 ] || rm -rf "$scratch"
