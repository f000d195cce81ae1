#!/bin/bash
# Whole-run benchmark: runs the release binary (answer preset "N", so the
# import runs) on generated exports of 25, 50 and 100 MB in a scratch
# directory and reports, per size: wall time, peak memory, the bytes the run
# wrote, and the ratio of the run's time to the I/O floor, which is the time
# that writing the same number of bytes sequentially takes on the same disk,
# measured right after the run (best of three).
#
# Usage: bench/whole_run.sh [SIZE_MB ...]      (default: 25 50 100)
# Environment: AFFILNET_BIN (default build/release/affilnet),
#              SCRATCH (default a new directory under /tmp, removed at the end),
#              SEED (default 1).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bin=$(realpath "${AFFILNET_BIN:-$here/../build/release/affilnet}")
seed=${SEED:-1}
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(25 50 100)
if [ -n "${SCRATCH:-}" ]; then
  scratch=$SCRATCH; keep=1
else
  scratch=$(mktemp -d /tmp/affilnet-bench-XXXXXX); keep=0
fi
[ -x "$bin" ] || { echo "no binary at $bin" >&2; exit 1; }

now() { date +%s.%N; }

printf '%-8s %9s %10s %10s %12s %10s %8s\n' \
  input_mb records wall_s peak_mb written_mb floor_s ratio
for mb in "${sizes[@]}"; do
  dir=$scratch/run$mb
  rm -rf "$dir"; mkdir -p "$dir"
  /usr/bin/python3 "$here/gen_export.py" "${mb}M" "$dir/data.txt" \
    --seed "$seed" 2>/dev/null
  records=$(grep -c '^PT ' "$dir/data.txt" || true)
  (cd "$dir" && /usr/bin/time -v -o ../time$mb.txt "$bin" </dev/null \
     >/dev/null 2>../stderr$mb.txt) || {
    echo "run on ${mb} MB failed:" >&2; cat "$scratch/stderr$mb.txt" >&2
    exit 1; }
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {
           n = split($2, p, ":"); s = 0
           for (i = 1; i <= n; i++) s = s * 60 + p[i]
           print s }' "$scratch/time$mb.txt")
  peak_kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' \
              "$scratch/time$mb.txt")
  # Everything the run left in the directory except its input.
  written=$(find "$dir" -type f ! -name data.txt -printf '%s\n' |
              awk '{s += $1} END {print s + 0}')
  blocks=$(( (written + 1048575) / 1048576 ))
  # The floor is the best of three sequential writes of that many bytes
  # (page cache included, as for the run, which does not sync either).
  sync
  floor=
  for _ in 1 2 3; do
    start=$(now)
    dd if=/dev/zero of="$dir/floor.bin" bs=1M count=$blocks status=none
    end=$(now)
    rm -f "$dir/floor.bin"
    sync
    t=$(echo "$end - $start" | bc -l)
    if [ -z "$floor" ] || [ "$(echo "$t < $floor" | bc -l)" -eq 1 ]; then
      floor=$t
    fi
  done
  printf '%-8s %9s %10.2f %10.1f %12.1f %10.3f %8.1f\n' "$mb" "$records" \
    "$wall" "$(echo "$peak_kb / 1024" | bc -l)" \
    "$(echo "$written / 1048576" | bc -l)" "$floor" \
    "$(echo "$wall / $floor" | bc -l)"
  rm -rf "$dir"
done
[ "$keep" -eq 1 ] || rm -rf "$scratch"
