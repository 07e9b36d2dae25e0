# What a run of scripts/test or scripts/demo takes and leaves (sourced, not run): its jobs,
# its scratch directory and children, its logs and the end of an interrupted run.

# take_jobs WHO: sets jobs to WENDREL_JOBS, or to the number of cores when that is unset or
# empty. Anything but a positive number ends the script with 2 in one line that WHO ("test",
# "demo") begins; called before the script builds or writes anything.
take_jobs() {
  jobs=${WENDREL_JOBS:-$(nproc)}
  if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
    echo "$1: WENDREL_JOBS must be a positive number, not \"$jobs\"" >&2
    exit 2
  fi
}

# start_run WHO: makes the run's scratch directory run_dir (in TMPDIR) and sees that however
# the script ends, the children in run_children are ended and waited for and run_dir is
# removed. A terminal's Ctrl-C sends SIGINT to the whole foreground process group, so the
# build and the other foreground children end by themselves; an asynchronous child (a coproc,
# a command with &) ignores it in a script and must be in run_children. After SIGINT the
# script says where a rerun goes on and exits with 130; only its own children are signalled,
# never its process group, which may be the caller's.
run_children=()
start_run() {
  run_who=$1
  run_dir=$(mktemp -d -t "wendrel-$1-XXXXXX")
  trap end_run EXIT
  trap interrupted INT
}

end_run() {
  local pid
  # A second Ctrl-C must not cut the clean-up short.
  trap '' INT
  for pid in "${run_children[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${run_children[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$run_dir"
}

interrupted() {
  # On a terminal the progress line that the interrupt cut short is still there, half written.
  if [ -t 1 ]; then printf '\r\033[K'; fi
  echo "$run_who: interrupted; a rerun goes on from where the build stopped"
  exit 130
}

# keep_previous_log LOG PREVIOUS: keeps LOG of the run before as PREVIOUS and starts LOG empty.
keep_previous_log() {
  if [ -s "$1" ]; then mv -f "$1" "$2"; fi
  : >"$1"
}
