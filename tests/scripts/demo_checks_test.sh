#!/usr/bin/env bash
# scripts/demo names its own numbered items "check N" and the host's steps "host step N", so
# that neither reads as the other; here on host lines in which check 9 passes and check 6
# names the dump of host step 257 before it fails.
#
#   demo_checks_test.sh SOURCE_DIR SCRATCH
set -euo pipefail
source "$1/tests/scripts/fake_root.sh" "$@"
make_root "$scratch"
release_fakes "$scratch"
run_in "$scratch" "$scratch/root/scripts/demo"
expect "the exit code" "$status" 1

# Each check's heading (its description cut off), its outcome with the host steps that a
# failure shows, and the count.
expected=()
for n in $(seq 1 11); do
  expected+=("demo: check $n:")
  case $n in
    8) expected+=("demo: check 8 FAILED; the host's lines of host steps 8 to 255:") ;;
    9) expected+=("demo: check 9 passed") ;;
    10) expected+=("demo: check 10 FAILED; the host's lines of host step 257:") ;;
    11) expected+=("demo: check 11 FAILED; the host's lines of host step 258:") ;;
    *) expected+=("demo: check $n FAILED; the host's lines of host step $n:") ;;
  esac
done
expected+=("demo: 1 of 11 checks passed")
expect "the demo's lines of its checks" \
  "$(grep -E '^demo: ([0-9]+ of|check|step)' "$scratch/said" |
    sed -E 's/^(demo: check [0-9]+:) .*/\1/')" \
  "$(printf '%s\n' "${expected[@]}")"
heading="demo: check 6: create: a newer record whose installer was tampered with"
expect "check 6 naming the dump" "$(grep -A2 -xF "$heading" "$scratch/said")" "$heading
    host: create: succeeded
    the dump of host step 257:"
[ "$failures" -eq 0 ]
