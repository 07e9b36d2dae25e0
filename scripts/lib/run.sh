# What a run of scripts/test or scripts/demo takes (sourced, not run): its jobs.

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
