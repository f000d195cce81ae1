#!/bin/bash
# Scale benchmark: whole runs on generated exports, each against a copy of
# its own output made right after it in the same script run.
#
# For each SIZE, the export is generated once (bench/gen_export.py); then
# for each binary (AFFILNET_BIN, and BEFORE_BIN when set, the two
# alternating, REPEAT times) the import and the network stage run in a
# fresh directory, and afterwards every output file is copied once (the
# floor), file by file. The copies stay, as the run's files did; each file
# of the run is removed once its copy is made, so the floor needs no more
# disk than the largest file beside the output. The files are written out
# and dropped from the page cache before the copy, so that it reads them
# from the disk whatever the run left cached, and the copy streams (see
# floor_copy), so that its own speed does not depend on the memory the run
# left behind. Printed per run: wall,
# user and sys seconds, peak memory, bytes the run had written to disk
# (GNU time %O, in bytes), output bytes (every file the run left, data.txt
# aside), the floor's seconds, and the ratios wall/floor and
# written/output.
#
# Usage: bench/scale_run.sh SIZE...        (SIZE like 100M, 1G, 2G)
# Environment: AFFILNET_BIN (default build/release/affilnet), BEFORE_BIN
#   (another binary to run alternately, e.g. an older build), REPEAT
#   (default 1), SEED (default 1), SCRATCH (default a new directory under
#   /tmp, removed at the end), SUMS (a file to which each run appends the
#   md5 of every output file, .dbf bytes 1-3 masked, to compare runs
#   without keeping them), TRACE (a directory: each run is traced with
#   build/release/bench/libio_trace.so, the trace kept there as
#   SIZE-BINARY-N.txt for bench/step_profile.py), SETTLE (seconds of rest
#   before each run and before each floor, default 0).
# The disk of a virtual machine may take writes at full speed only up to a
# point: on the machine the figures of bench/README.md come from, about 27 GB of
# direct writes ran at 3.5 to 5.5 GB/s and the next 8 to 15 s at 0.65
# GB/s. Bytes removed soon after they are written cost it nothing of
# that: 44 GB written in files of 2 GiB, each removed at once, ran at 3 to
# 4 GB/s throughout. So the floor keeps its copies, as the run keeps its
# files; a copy removed at once would be a yardstick no real copy meets.
# A 2 GB run keeps 38 GB, so its time depends on what the disk took before
# it; SETTLE is there to try rests.
# Each run needs about 17 times its input of disk, plus its largest file
# for the floor; a run for which that and 10 GB more are not free stops
# the script.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bin=$(realpath "${AFFILNET_BIN:-$here/../build/release/affilnet}")
before=${BEFORE_BIN:+$(realpath "$BEFORE_BIN")}
repeat=${REPEAT:-1}
settle=${SETTLE:-0}
seed=${SEED:-1}
[ $# -gt 0 ] || { echo "usage: $0 SIZE..." >&2; exit 2; }
[ -x "$bin" ] || { echo "no binary at $bin" >&2; exit 1; }
if [ -n "${SCRATCH:-}" ]; then
  scratch=$SCRATCH; mkdir -p "$scratch"; keep=1
else
  scratch=$(mktemp -d /tmp/affilnet-scale-XXXXXX); keep=0
fi
cleanup() {
  rm -rf "$scratch/run" "$scratch/floor" "$scratch/data.txt"
  [ "$keep" -eq 1 ] || rm -rf "$scratch"
}
trap cleanup EXIT

now() { date +%s.%N; }
bytes_of() {  # SIZE like 100M or 2G -> bytes
  numfmt --from=iec "$1"
}

# md5 of every file of a run directory, .dbf bytes 1-3 (the date) masked.
sums() {
  /usr/bin/python3 - "$1" <<'EOF'
import hashlib, os, sys
root = sys.argv[1]
for name in sorted(os.listdir(root)):
    if name == 'data.txt':
        continue
    h = hashlib.md5()
    with open(os.path.join(root, name), 'rb') as f:
        first = True
        while True:
            block = f.read(1 << 20)
            if not block:
                break
            if first and name.lower().endswith('.dbf'):
                block = block[:1] + b'\0\0\0' + block[4:]
            first = False
            h.update(block)
    print(h.hexdigest(), name)
EOF
}

# The floor: copies every file of a run directory into the directory COPY,
# one after the other, and removes each file of the run once its copy is
# made. Each copy streams: it
# hands what it has written to the disk 32 MiB at a time and drops what it
# has read and written from the page cache a window behind, so that it
# reuses its own pages and neither its speed nor the memory it leaves
# depends on what ran before it (a plain cp takes fresh page-cache pages for
# every byte, which on a virtual machine costs several times the copy).
floor_copy() {
  /usr/bin/python3 - "$1" "$2" <<'EOF'
import os, sys
root, copy = sys.argv[1], sys.argv[2]
window, piece = 32 << 20, 1 << 20
drop = os.POSIX_FADV_DONTNEED
for name in sorted(os.listdir(root)):
    src = os.open(os.path.join(root, name), os.O_RDONLY)
    dst = os.open(os.path.join(copy, name),
                  os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    done = 0
    while True:
        block = os.read(src, piece)
        if not block:
            break
        os.write(dst, block)
        done += len(block)
        if done % window == 0:
            os.posix_fadvise(dst, done - window, window, drop)  # write out
            os.posix_fadvise(src, done - window, window, drop)
            if done >= 3 * window:
                os.posix_fadvise(dst, done - 3 * window, window, drop)
    os.close(src)
    os.close(dst)
    os.unlink(os.path.join(root, name))
EOF
}

printf '%-6s %-8s %8s %7s %7s %8s %10s %10s %8s %7s %7s\n' size binary \
  wall_s user_s sys_s peak_mb written_gb output_gb floor_s ratio w/out
for size in "$@"; do
  input=$(bytes_of "$size")
  rm -rf "$scratch/run" "$scratch/floor"
  /usr/bin/python3 "$here/gen_export.py" "$size" "$scratch/data.txt" \
    --seed "$seed" 2>/dev/null
  runs=()
  for ((k = 1; k <= repeat; k++)); do
    [ -n "$before" ] && runs+=("before:$k:$before")
    runs+=("after:$k:$bin")
  done
  for entry in "${runs[@]}"; do
    label=${entry%%:*}; exe=${entry#*:}; k=${exe%%:*}; exe=${exe#*:}
    free=$(df --output=avail -B1 "$scratch" | tail -1)
    need=$((input * 17 + input * 6 + (10 << 30)))
    if [ "$free" -lt "$need" ]; then
      echo "not enough disk for $size: $free bytes free, $need wanted" >&2
      exit 1
    fi
    mkdir -p "$scratch/run" "$scratch/floor"
    preload=()
    if [ -n "${TRACE:-}" ]; then
      mkdir -p "$TRACE"
      preload=(env "IO_TRACE_OUT=$(realpath "$TRACE")/$size-$label-$k.txt"
               "LD_PRELOAD=$here/../build/release/bench/libio_trace.so")
    fi
    ln "$scratch/data.txt" "$scratch/run/data.txt"
    sync
    sleep "$settle"
    (cd "$scratch/run" &&
       /usr/bin/time -f '%e %U %S %M %O' -o ../time.txt \
         ${preload[@]+"${preload[@]}"} "$exe" </dev/null \
         >/dev/null 2>../stderr.txt) || {
      echo "run on $size failed:" >&2; cat "$scratch/stderr.txt" >&2; exit 1; }
    read -r wall user sys peak_kb out_blocks <"$scratch/time.txt"
    rm -f "$scratch/run/data.txt"
    output=$(find "$scratch/run" -type f -printf '%s\n' |
               awk '{s += $1} END {printf "%.0f\n", s}')
    # The copy reads the files from the disk whatever the run left in the
    # page cache, so that the floor is the same yardstick for every binary.
    sync
    for f in "$scratch/run"/*; do
      dd if="$f" iflag=nocache count=0 status=none
    done
    sleep "$settle"
    start=$(now)
    floor_copy "$scratch/run" "$scratch/floor"
    floor=$(echo "$(now) - $start" | bc -l)
    [ -n "${SUMS:-}" ] && sums "$scratch/floor" | sed "s|^|$size $label |" \
      >>"$SUMS"
    rm -rf "$scratch/run" "$scratch/floor"
    written=$((out_blocks * 512))
    printf '%-6s %-8s %8.1f %7.1f %7.1f %8.1f %10.2f %10.2f %8.1f %7.2f %7.2f\n' \
      "$size" "$label" "$wall" "$user" "$sys" \
      "$(echo "$peak_kb / 1024" | bc -l)" \
      "$(echo "$written / 10^9" | bc -l)" "$(echo "$output / 10^9" | bc -l)" \
      "$floor" "$(echo "$wall / $floor" | bc -l)" \
      "$(echo "$written / $output" | bc -l)"
  done
  rm -f "$scratch/data.txt"
done
