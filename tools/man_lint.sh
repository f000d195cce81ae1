#!/usr/bin/env bash
# Checks manual pages with groff (-man -ww, every warning on) and mandoc
# (-T lint): prints what either says and fails if it says anything.
#
# Usage: tools/man_lint.sh [PAGE ...]   (default: man/*.1)
set -uo pipefail
pages=("$@")
[ ${#pages[@]} -eq 0 ] && pages=("$(dirname "$0")"/../man/*.1)
for tool in groff mandoc; do
  command -v "$tool" >/dev/null || { echo "man_lint: $tool is missing" >&2; exit 1; }
done
said=0
for page in "${pages[@]}"; do
  out=$(groff -man -ww -z "$page" 2>&1; mandoc -T lint -W all "$page" 2>&1)
  if [ -n "$out" ]; then
    printf '%s\n' "$out"
    said=1
  fi
done
[ $said -eq 0 ] && echo "man_lint: ${pages[*]}: no warnings"
exit $said
