#!/usr/bin/env bash
# The demo's check of the work directory, on fixtures of the sandbox's listing and copy: it
# passes the good installer alone and fails on anything else that a run could leave.
#
#   work_dir_test.sh SOURCE_DIR SCRATCH
set -euo pipefail
source "$1/scripts/lib/work_dir.sh"
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"
printf 'installer bytes\n' >"$scratch/good"
size=$(stat -c %s "$scratch/good")
good_listing="/var/lib/Orvanta dir 0755 0
/var/lib/Orvanta/linux_agent file 0700 $size
/var/lib/Orvanta/Temp dir 0755 0"

# name | listing ("-" for none) | how the copy differs from the good installer | outcome
cases=(
  "good|$good_listing|same|pass"
  "listing in another order|$(tac <<<"$good_listing")|same|pass"
  "no listing|-|same|fail"
  "empty listing|(empty)|same|fail"
  "stray file|$good_listing
/var/lib/Orvanta/linux_agent.part file 0600 3|same|fail"
  "stray directory|$good_listing
/var/lib/Orvanta/Temp/wendrel-1 dir 0700 0|same|fail"
  "no Temp|/var/lib/Orvanta dir 0755 0
/var/lib/Orvanta/linux_agent file 0700 $size|same|fail"
  "stray outside the work directory|$good_listing
/var/lib/other dir 0755 0|same|fail"
  "no installer|/var/lib/Orvanta dir 0755 0
/var/lib/Orvanta/Temp dir 0755 0|none|fail"
  "installer of another mode|${good_listing/file 0700/file 0644}|same|fail"
  "installer of another size|${good_listing/0700 $size/0700 $((size + 1))}|longer|fail"
  "installer changed in one byte|$good_listing|changed|fail"
  "no copy of the installer|$good_listing|none|fail"
)
failures=0
for case in "${cases[@]}"; do
  IFS='|' read -r -d '' name listing copy expected <<<"$case" || true
  expected=${expected%$'\n'}
  dir="$scratch/case_${name// /_}"
  mkdir -p "$dir"
  case "$listing" in
    -) ;;
    "(empty)") : >"$dir/var-lib" ;;
    *) printf '%s\n' "$listing" >"$dir/var-lib" ;;
  esac
  case "$copy" in
    same) cp "$scratch/good" "$dir/linux_agent" ;;
    longer) { cat "$scratch/good"; printf 'x'; } >"$dir/linux_agent" ;;
    changed) sed 's/bytes/bytez/' "$scratch/good" >"$dir/linux_agent" ;;
    none) ;;
  esac
  outcome=fail
  if holds_only_the_installer "$dir/var-lib" "$dir/linux_agent" "$scratch/good" >"$dir/said"; then
    outcome=pass
  fi
  if [ "$outcome" != "$expected" ]; then
    echo "$name: the check did $outcome, not $expected; it said:"
    cat "$dir/said"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ]
