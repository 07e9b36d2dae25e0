#!/usr/bin/env bash
# scripts/demo keeps the previous run's build output as demo-build.previous.log beside the
# new demo-build.log, and says so.
#
#   demo_build_log_test.sh SOURCE_DIR SCRATCH
set -euo pipefail
source "$1/tests/scripts/fake_root.sh" "$@"
make_root "$scratch"
release_fakes "$scratch"
release="$scratch/root/build/release"
kept="demo: the previous run's build output is kept as $release/demo-build.previous.log"
for run in 1 2; do
  FAKE_RUN=$run run_in "$scratch" "$scratch/root/scripts/demo"
  cp "$scratch/said" "$scratch/said-$run"
  # The fake host's lines do not pass every check.
  expect "run $run: the exit code" "$status" 1
done
expect "the first run's line about the previous log" "$(grep -cxF "$kept" "$scratch/said-1")" 0
expect "the second run's line about the previous log" "$(grep -cxF "$kept" "$scratch/said-2")" 1
expect "demo-build.previous.log" "$(cat "$release/demo-build.previous.log" 2>&1)" \
  "[1/2] fake build step of run 1
[2/2] fake link of run 1"
expect "demo-build.log" "$(cat "$release/demo-build.log" 2>&1)" "[1/2] fake build step of run 2
[2/2] fake link of run 2"
[ "$failures" -eq 0 ]
