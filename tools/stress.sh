#!/bin/bash
# Heavy whole runs, made by hand (not part of the test command): each case
# runs the release binary (answer preset "N", so the import runs) at a
# tenth of its size and at full size, and reports wall time, peak memory
# (/usr/bin/time -v) and the exit status. Memory use that does not grow
# with the input shows that the run streams.
#
#   line    data.txt of LINE_MB (default 300) MB without any line end: the
#           normalisation cuts it into 100-byte pieces, data2.txt has lines
#           of at most 202 bytes and the import finds no record.
#   export  a generated export of EXPORT_SIZE (default 2G) bytes
#           (bench/gen_export.py): the whole import and the networks.
#
# Usage: tools/stress.sh [line] [export]          (default: line)
# Environment: AFFILNET_BIN (default build/release/affilnet), SCRATCH (a
# directory with room for about ten times the input; default a new one
# under /tmp, removed at the end), LINE_MB, EXPORT_SIZE, SEED (default 1).
# Everything runs under nice -n 19.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bin=$(realpath "${AFFILNET_BIN:-$here/../build/release/affilnet}")
line_mb=${LINE_MB:-300}
export_size=${EXPORT_SIZE:-2G}
seed=${SEED:-1}
cases=("$@")
[ ${#cases[@]} -eq 0 ] && cases=(line)
[ -x "$bin" ] || { echo "no binary at $bin" >&2; exit 1; }
if [ -n "${SCRATCH:-}" ]; then
  scratch=$SCRATCH; keep=1; mkdir -p "$scratch"
else
  scratch=$(mktemp -d /tmp/affilnet-stress-XXXXXX); keep=0
fi
cleanup() { [ "$keep" -eq 1 ] || rm -rf "$scratch"; }
trap cleanup EXIT

# make_input CASE SCALE DIR: writes DIR/data.txt; SCALE is 10 (a tenth)
# or 1 (full size).
make_input() {
  local dir=$3
  case $1 in
    line)
      # A repeating text of letters and blanks, no CR, no LF.
      local bytes=$(( line_mb * 1024 * 1024 / $2 ))
      yes 'Lorem ipsum dolor sit amet consectetur adipiscing elit ' |
        tr -d '\n' | head -c "$bytes" > "$dir/data.txt" || true
      ;;
    export)
      local size=$export_size
      if [ "$2" -ne 1 ]; then
        size=$(/usr/bin/python3 -c "
import sys
s = sys.argv[1]; m = {'K': 1 << 10, 'M': 1 << 20, 'G': 1 << 30}
n = int(s[:-1]) * m[s[-1]] if s[-1] in m else int(s)
print(n // int(sys.argv[2]))" "$export_size" "$2")
      fi
      nice -n 19 /usr/bin/python3 "$here/../bench/gen_export.py" "$size" \
        "$dir/data.txt" --seed "$seed" 2>/dev/null
      ;;
  esac
}

# check_output CASE DIR: what the case must leave behind.
check_output() {
  local dir=$2
  case $1 in
    line)
      # Every line of data2.txt ends with CR LF and holds at most 202 bytes.
      nice -n 19 /usr/bin/python3 - "$dir/data2.txt" <<'EOF'
import sys
longest = 0
rest = b""
with open(sys.argv[1], "rb") as f:
    while True:
        block = f.read(1 << 24)
        if not block:
            break
        lines = (rest + block).split(b"\r\n")
        rest = lines.pop()
        for line in lines:
            assert b"\n" not in line and b"\r" not in line
            longest = max(longest, len(line))
assert len(rest) <= 202 and b"\n" not in rest
longest = max(longest, len(rest))
assert longest <= 202, longest
print("data2.txt lines <= %d bytes" % longest)
EOF
      head -c 13 "$dir/mtrx.net" | grep -q '^\*Vertices   0' ||
        { echo "mtrx.net is not empty" >&2; return 1; }
      ;;
    export)
      head -1 "$dir/mtrx.net" | tr -d '\r'
      ;;
  esac
}

printf '%-8s %10s %10s %10s %7s\n' case input_mb wall_s peak_mb status
for name in "${cases[@]}"; do
  for scale in 10 1; do
    dir=$scratch/$name.$scale
    rm -rf "$dir"; mkdir -p "$dir"
    make_input "$name" "$scale" "$dir"
    input_mb=$(( $(stat -c %s "$dir/data.txt") / 1048576 ))
    set +e
    (cd "$dir" && nice -n 19 /usr/bin/time -v -o ../time.$name.$scale \
       "$bin" </dev/null >/dev/null 2>../stderr.$name.$scale)
    status=$?
    set -e
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {
             n = split($2, p, ":"); s = 0
             for (i = 1; i <= n; i++) s = s * 60 + p[i]
             print s }' "$scratch/time.$name.$scale")
    peak_kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' \
                "$scratch/time.$name.$scale")
    printf '%-8s %10s %10.1f %10.1f %7s\n' "$name" "$input_mb" "$wall" \
      "$(echo "$peak_kb / 1024" | bc -l)" "$status"
    if [ "$status" -ne 0 ]; then
      cat "$scratch/stderr.$name.$scale" >&2
      exit 1
    fi
    check_output "$name" "$dir"
    rm -rf "$dir"
  done
done
