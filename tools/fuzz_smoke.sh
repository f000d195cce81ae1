#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan+UBSan, libraries instrumented
# for coverage) in build/fuzz and runs each one briefly on a scratch copy of
# its seed corpus. Fails on any crash, hang, leak or sanitizer report.
# Seconds per target: first argument, or AFFILNET_FUZZ_SECONDS, default 30.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-${AFFILNET_FUZZ_SECONDS:-30}}
jobs=$(nproc)

cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DAFFILNET_FUZZ=ON -DAFFILNET_SANITIZE=ON \
  -DAFFILNET_TESTS=OFF -DAFFILNET_BENCH=OFF
cmake --build build/fuzz -j "$jobs"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for source in fuzz/*_fuzzer.cc; do
  name=$(basename "$source" _fuzzer.cc)
  mkdir -p "$scratch/$name/corpus" "$scratch/$name/artifacts"
  cp fuzz/corpus/"$name"/* "$scratch/$name/corpus/"
  dict=()
  [ -f fuzz/"$name".dict ] && dict=(-dict=fuzz/"$name".dict)
  echo "fuzz smoke: $name for ${seconds}s"
  if ! UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      build/fuzz/fuzz/"${name}_fuzzer" "$scratch/$name/corpus" "${dict[@]}" \
      -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
      -artifact_prefix="$scratch/$name/artifacts/" \
      >"$scratch/$name/log" 2>&1; then
    tail -n 60 "$scratch/$name/log"
    mkdir -p build/fuzz/failed
    cp "$scratch/$name/artifacts/"* build/fuzz/failed/ 2>/dev/null || true
    echo "fuzz smoke: $name failed; input kept in build/fuzz/failed/" >&2
    exit 1
  fi
  grep -E '^#[0-9]+[[:space:]]+DONE' "$scratch/$name/log" \
    | tail -n 1 || true
done
echo "fuzz smoke passed"
