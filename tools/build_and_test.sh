#!/usr/bin/env bash
# Configures one build tree with the tests (and, unless told otherwise, the
# benchmarks) turned on, builds it and runs its tests; a tree that holds no
# test fails instead of passing. The options are set on every call, so a
# tree configured earlier with AFFILNET_TESTS=OFF (as the README's install
# steps do) still runs every test.
#
# Usage: tools/build_and_test.sh BUILD_DIR [CMAKE_ARGS...]
#   AFFILNET_BUILD_TARGET  build only this target (default: all)
#   AFFILNET_TEST_FILTER   run only the tests whose names match (ctest -R)
#   AFFILNET_TEST_ENV      extra VAR=VALUE words for ctest's environment
set -euo pipefail
cd "$(dirname "$0")/.."

dir=$1
shift
jobs=$(nproc)
cmake -S . -B "$dir" -G Ninja -DAFFILNET_TESTS=ON -DAFFILNET_BENCH=ON "$@"
cmake --build "$dir" -j "$jobs" ${AFFILNET_BUILD_TARGET:+--target "$AFFILNET_BUILD_TARGET"}
(cd "$dir" && env ${AFFILNET_TEST_ENV:-} ctest --output-on-failure --no-tests=error \
  -j "$jobs" ${AFFILNET_TEST_FILTER:+-R "$AFFILNET_TEST_FILTER"})
