#!/usr/bin/env bash
# scripts/demo --help (or -h) says what the demo does and which variables it takes, and any
# other argument is refused with the usage; either way before anything runs.
#
#   demo_arguments_test.sh SOURCE_DIR SCRATCH
set -euo pipefail
source "$1/tests/scripts/fake_root.sh" "$@"
for option in --help -h; do
  dir="$scratch/help$option"
  make_root "$dir"
  FAKE_CMAKE_BUILD=fail run_in "$dir" "$dir/root/scripts/demo" "$option"
  expect "demo $option: the exit code" "$status" 0
  expect "demo $option: its first line" "$(head -1 "$dir/said")" \
    "Builds the plug-in and shows the whole update road with no network beyond 127.0.0.1: the"
  expect "demo $option: the variables it names" \
    "$(grep -oE '^WENDREL_[A-Z_]+=' "$dir/said" | sort | paste -sd ' ')" \
    "WENDREL_DEMO_PLANT= WENDREL_DEMO_SKIP_SETUP= WENDREL_JOBS="
  expect "demo $option: what it ran or wrote" "$(touched "$dir")" ""
done

for arguments in foo "--help foo" --jobs=4; do
  dir="$scratch/refused-${arguments// /_}"
  make_root "$dir"
  read -r -a words <<<"$arguments"
  FAKE_CMAKE_BUILD=fail run_in "$dir" "$dir/root/scripts/demo" "${words[@]}"
  expect "demo $arguments: the exit code" "$status" 2
  expect "demo $arguments: what it said" "$(<"$dir/said")" \
    "demo: no option \"$arguments\"; usage: scripts/demo [--help]"
  expect "demo $arguments: what it ran or wrote" "$(touched "$dir")" ""
done
[ "$failures" -eq 0 ]
