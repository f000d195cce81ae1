#!/bin/bash
# Memory of a run whose export holds one long line between two records
# (after the first record's ER, before the next PT): the input rewrite cuts
# it into pieces of continuation lines, which the core, au, af and address
# steps walk as lines of the first record. Reports, per line length, the
# run's wall time, its peak memory (/usr/bin/time) and the peak's growth per
# byte of the line against the smallest length, so that a cost per piece
# shows as a slope and a bounded walk as a flat line.
#
# Usage: bench/long_line_memory.sh [LINE_MB ...]     (default: 64 256 1024)
# Environment: AFFILNET_BIN (default build/release/affilnet),
#              SCRATCH (default a new directory under /tmp, removed at the end).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bin=$(realpath "${AFFILNET_BIN:-$here/../build/release/affilnet}")
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(64 256 1024)
if [ -n "${SCRATCH:-}" ]; then
  scratch=$SCRATCH; keep=1
else
  scratch=$(mktemp -d /tmp/affilnet-longline-XXXXXX); keep=0
fi
[ -x "$bin" ] || { echo "no binary at $bin" >&2; exit 1; }

printf '%-8s %8s %9s %16s\n' line_mb wall_s peak_mb bytes_per_line_byte
first_mb=; first_kb=
for mb in "${sizes[@]}"; do
  dir=$scratch/run$mb
  rm -rf "$dir"; mkdir -p "$dir"
  /usr/bin/python3 - "$mb" "$dir/data.txt" <<'PY'
import sys
mb, path = int(sys.argv[1]), sys.argv[2]
record = (b"PT J\nAU Smith, J\nAF Smith, John\nTI A title\nSO JOURNAL\n"
          b"PY 2001\nC1 [Smith, John] Univ A, Dept, City, Peru.\nER\n")
with open(path, "wb") as f:
    f.write(b"FN Clarivate Analytics Web of Science\nVR 1.0\n" + record)
    chunk = b"x" * (1 << 20)
    for _ in range(mb):
        f.write(chunk)
    f.write(b"\n" + record + b"EF\n")
PY
  (cd "$dir" && /usr/bin/time -f '%e %M' -o ../time$mb.txt "$bin" </dev/null \
     >/dev/null 2>../stderr$mb.txt) || {
    echo "run on a ${mb} MB line failed:" >&2; cat "$scratch/stderr$mb.txt" >&2
    exit 1; }
  read -r wall kb <"$scratch/time$mb.txt"
  if [ -z "$first_mb" ]; then
    first_mb=$mb; first_kb=$kb; slope=-
  else
    slope=$(awk -v a="$first_kb" -v b="$kb" -v x="$first_mb" -v y="$mb" \
      'BEGIN { printf "%.4f", (b - a) * 1024 / ((y - x) * 1048576) }')
  fi
  printf '%-8s %8s %9d %16s\n' "$mb" "$wall" $((kb / 1024)) "$slope"
  rm -rf "$dir"
done
[ "$keep" = 1 ] || rm -rf "$scratch"
