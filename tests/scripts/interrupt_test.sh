#!/usr/bin/env bash
# Ctrl-C during scripts/demo or scripts/test, as a terminal sends it (SIGINT to the script's
# whole process group): the script says that it was interrupted and where a rerun goes on,
# exits with 130 and leaves no process of its group and nothing in its TMPDIR behind; during
# setup's install (its ticker), the build, and the demo's host run (its test server up). On a
# terminal the line is cleared before the message, so that no half-written progress stays.
#
#   interrupt_test.sh SOURCE_DIR SCRATCH
set -euo pipefail
source "$1/tests/scripts/fake_root.sh" "$@"
own_group=$(ps -o pgid= -p $$ | tr -d ' ')

# script | where the fake that blocks stands | how Ctrl-C comes: SIGINT sent to the group, or
# typed at a terminal (a pseudo-terminal that script(1) holds)
cases=(
  "demo|setup|group"
  "demo|build|group"
  "demo|host run|group"
  "test|setup|group"
  "test|build|group"
  "test|build|terminal"
)
for case in "${cases[@]}"; do
  IFS='|' read -r script where how <<<"$case"
  what="$script interrupted during the $where ($how)"
  dir="$scratch/$script-${where// /_}-$how"
  make_root "$dir"
  release_fakes "$dir"
  build=ok sandbox=canned
  case $where in
    setup) real_setup "$dir" ;;
    build) build=block ;;
    "host run") sandbox=block ;;
  esac
  mkfifo "$dir/started" "$dir/keys"
  # Held open for reading and writing, so that neither side's open blocks.
  exec {events}<>"$dir/started" {keys}<>"$dir/keys"
  # A group and session of its own, as a terminal's shell gives a command, with SIGINT back
  # at its default, which a background command of a script ignores.
  command=(env --default-signal=INT "$dir/root/scripts/$script")
  launch=(setsid "${command[@]}")
  if [ "$how" = terminal ]; then launch=(script -qefc "${command[*]@Q}" /dev/null); fi
  PATH="$dir/bin:$PATH" TMPDIR="$dir/tmp" FAKE_STARTED="$dir/started" FAKE_CMAKE_BUILD=$build \
    FAKE_SANDBOX=$sandbox timeout -k 5 60 "${launch[@]}" <&"$keys" >"$dir/said" 2>&1 &
  runner=$!
  group=""
  if read -r -t 30 -u "$events" _ group && [[ "$group" =~ ^[1-9][0-9]*$ ]] &&
    [ "$group" != "$own_group" ]; then
    if [ "$how" = group ]; then kill -INT -- "-$group"; else printf '\003' >&"$keys"; fi
  else
    echo "$what: the fake never said that it started in a group of its own"
    kill "$runner"
  fi
  status=0
  wait "$runner" || status=$?
  exec {events}<&- {keys}<&-
  left=""
  if [ -n "$group" ] && [ "$group" != "$own_group" ]; then
    left=$(pgrep -a -g "$group" || true)
    kill -KILL -- "-$group" 2>/dev/null || true
  fi
  # Shown as cat -v shows them: CR as ^M, ESC as ^[.
  message="$script: interrupted; a rerun goes on from where the build stopped"
  last=$(tail -1 "$dir/said" | cat -v)
  if [ "$how" = terminal ]; then
    # The terminal's lines end in CR LF, and before the message the line is cleared (after
    # the terminal's echo of the ^C).
    message="^M^[[K$message^M"
    last=${last: -${#message}}
  fi
  expect "$what: the exit code" "$status" 130
  expect "$what: its last line" "$last" "$message"
  expect "$what: the processes of its group left" "$left" ""
  expect "$what: what it left in TMPDIR" "$(ls -A "$dir/tmp")" ""
done
[ "$failures" -eq 0 ]
