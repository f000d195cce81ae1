#!/usr/bin/env bash
# The threads' checks, kept cheap:
# - a Clang tree (build/clang-tsa) builds the program's libraries and
#   affilnet with -Wthread-safety under -Werror, so that every member marked
#   GUARDED_BY is touched with its mutex held (core/thread_annotations.h);
#   no tests are built there;
# - a ThreadSanitizer tree (build/tsan) builds affilnet and the unit tests of
#   the modules that start threads (core: the file helpers and the closer;
#   tablestore: the index sort; stage: steps run ahead; wos: the import's
#   normalizing), runs them, and runs affilnet on a generated 30 MB export,
#   whose files must match those of the release tree's affilnet on the same
#   export (when build/release/affilnet exists).
# A data race, a lock-order inversion or a thread leak fails the script.
#
# Usage: tools/thread_check.sh
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

cmake -S . -B build/clang-tsa -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DAFFILNET_TESTS=OFF -DAFFILNET_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-Wthread-safety" >/dev/null
cmake --build build/clang-tsa -j "$jobs" --target affilnet

modules=(core tablestore stage wos)
targets=(affilnet)
for m in "${modules[@]}"; do targets+=("${m}_tests"); done
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DAFFILNET_TSAN=ON -DAFFILNET_TESTS=ON -DAFFILNET_BENCH=OFF >/dev/null
cmake --build build/tsan -j "$jobs" --target "${targets[@]}"

export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1"
for m in "${modules[@]}"; do
  AFFILNET_BIN=$PWD/build/tsan/affilnet build/tsan/tests/"${m}"_tests --gtest_brief=1
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/affilnet-tsan-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
/usr/bin/python3 bench/gen_export.py 30M "$scratch/data.txt" --seed 1 2>/dev/null
run() {  # run BIN DIR
  mkdir -p "$2"
  cp "$scratch/data.txt" "$2/data.txt"
  (cd "$2" && "$1" </dev/null >../"$(basename "$2")".stdout 2>../"$(basename "$2")".stderr)
  rm -f "$2/data.txt"
}
if ! run "$PWD/build/tsan/affilnet" "$scratch/runs-tsan/generated"; then
  cat "$scratch/runs-tsan/generated.stderr" >&2
  echo "thread_check: affilnet under ThreadSanitizer failed" >&2
  exit 1
fi
if grep -q ThreadSanitizer "$scratch/runs-tsan/generated.stderr"; then
  cat "$scratch/runs-tsan/generated.stderr" >&2
  exit 1
fi
if [ -x build/release/affilnet ]; then
  run "$PWD/build/release/affilnet" "$scratch/runs-release/generated"
  /usr/bin/python3 tools/compare_runs.py "$scratch/runs-release" "$scratch/runs-tsan"
fi
echo "thread checks passed"
