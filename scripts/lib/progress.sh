# Progress of builds and test runs, shared by scripts/test and scripts/demo (sourced, not run).

# progress WHAT LOG: shows the progress of a build (ninja's "[k/n]") or a test run (ctest's
# "k/n Test") that comes in on the input, and appends every line to LOG. On a terminal one
# line is rewritten in place each second; elsewhere a line is printed when the count moved
# and 10 s went by since the last one, and every 20 s while a long step holds the count still.
progress() {
  local what=$1 log=$2 line partial="" done="" total="" tty=0 status
  local start=$SECONDS shown_at=$SECONDS shown_done=""
  [ -t 1 ] && tty=1
  while :; do
    status=0
    IFS= read -r -t 1 line || status=$?
    if [ "$status" -gt 128 ]; then
      # Timed out: what came of a line so far is kept for the next read.
      partial+=$line
    elif [ "$status" -ne 0 ] && [ -z "$line" ]; then
      break
    else
      line=$partial$line
      partial=""
      printf '%s\n' "$line" >>"$log"
      if [[ "$line" =~ ^\[([0-9]+)/([0-9]+)\] ]] ||
        [[ "$line" =~ ^\ *([0-9]+)/([0-9]+)\ Test\ + ]]; then
        done=${BASH_REMATCH[1]}
        total=${BASH_REMATCH[2]}
      fi
    fi
    local elapsed=$((SECONDS - start))
    if [ "$tty" = 1 ]; then
      if [ -n "$total" ]; then
        printf '\r  %s: %s of %s, %d s \033[K' "$what" "$done" "$total" "$elapsed"
      else
        printf '\r  %s: %d s \033[K' "$what" "$elapsed"
      fi
    elif { [ "$done" != "$shown_done" ] && [ $((SECONDS - shown_at)) -ge 10 ]; } ||
      [ $((SECONDS - shown_at)) -ge 20 ]; then
      if [ -n "$total" ]; then
        echo "  $what: $done of $total, $elapsed s"
      else
        echo "  $what: $elapsed s"
      fi
      shown_at=$SECONDS
      shown_done=$done
    fi
  done
  if [ -n "$partial" ]; then printf '%s\n' "$partial" >>"$log"; fi
  if [ "$tty" = 1 ]; then printf '\r\033[K'; fi
  return 0
}

# The CPU time, in clock ticks, that the script's waited-for children used so far (user and
# system, from the script's own /proc entry, since a subshell's counters start at zero).
cpu_ticks() {
  local stat
  stat=$(</proc/$$/stat)
  stat=${stat##*) }
  # After the name: state is field 3; cutime and cstime are fields 16 and 17.
  awk '{ print $14 + $15 }' <<<"$stat"
}

# "N s, M core-minutes": the wall time since START (seconds) and the CPU time since TICKS.
elapsed_text() {
  local wall=$((SECONDS - $1)) ticks=$(($(cpu_ticks) - $2))
  awk -v wall="$wall" -v ticks="$ticks" -v hz="$(getconf CLK_TCK)" \
    'BEGIN { printf "%d s, %.1f core-minutes\n", wall, ticks / hz / 60 }'
}
