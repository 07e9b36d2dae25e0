#!/usr/bin/env bash
# scripts/demo and scripts/test refuse a WENDREL_JOBS that is no positive number: exit code
# 2 and one line that names it, before they run setup, call cmake or write anything.
#
#   jobs_test.sh SOURCE_DIR SCRATCH
set -euo pipefail
source "$1/tests/scripts/fake_root.sh" "$@"
for script in demo test; do
  for value in 0 x -1 1.5; do
    dir="$scratch/$script-$value"
    make_root "$dir"
    WENDREL_JOBS=$value FAKE_CMAKE_BUILD=fail run_in "$dir" "$dir/root/scripts/$script"
    what="$script with WENDREL_JOBS=$value"
    expect "$what: the exit code" "$status" 2
    expect "$what: what it said" "$(<"$dir/said")" \
      "$script: WENDREL_JOBS must be a positive number, not \"$value\""
    expect "$what: what it ran or wrote" "$(touched "$dir")" ""
  done
done
[ "$failures" -eq 0 ]
