#!/usr/bin/env bash
# The README says what the scripts do: its package list is scripts/setup's, as a set, and
# its figures for the demo's time are those of the demo's estimate (its core-minutes, the
# seconds it adds, and so what it says with 4 and with 8 jobs).
#
#   readme_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
source "$source_dir/tests/scripts/expect.sh"
# The README's text with each list item on one line of its own.
readme=$(sed -E ':a; N; $!ba; s/\n +/ /g' "$source_dir/README.md")

# The packages are the names of packages in backticks after "what is missing of these
# packages:", up to the end of the item.
listed=$(sed -n 's/^- A Debian-family system.*what is missing of these packages://p' <<<"$readme" |
  { grep -oE '`[a-z0-9][a-z0-9.+-]*`' || true; } | tr -d '`' | sort -u)
installed=$(sed -n '/^packages=(/,/^)/p' "$source_dir/scripts/setup" | sed '1d; $d' |
  tr -s ' ' '\n' | sed '/^$/d' | sort -u)
expect "the packages that the README names and scripts/setup does not install" \
  "$(comm -23 <(echo "$listed") <(echo "$installed") | paste -sd ' ')" ""
expect "the packages that scripts/setup installs and the README does not name" \
  "$(comm -13 <(echo "$listed") <(echo "$installed") | paste -sd ' ')" ""

demo=$(<"$source_dir/scripts/demo")
core_minutes=$(sed -nE 's/^core_minutes=([0-9]+)$/\1/p' <<<"$demo")
added=$(sed -nE 's/.*\$\(\(core_minutes \* 60 \/ jobs \+ ([0-9]+)\)\).*/\1/p' <<<"$demo")
phrase='`scripts/demo`: about ([0-9]+) core-minutes, nearly all of it the build, and some'
phrase+=' ([0-9]+) s for the configure and the run'
stated=$(sed -nE "s|.*$phrase.*|\\1 \\2|p" <<<"$readme")
expect "the demo's core-minutes and the seconds it adds, as the README states them" \
  "${core_minutes:-none} ${added:-none}" "${stated:-none}"
if [ -n "$core_minutes" ] && [ -n "$added" ]; then
  said="it says $((core_minutes * 60 / 4 + added)) s with 4 jobs"
  said+=" and $((core_minutes * 60 / 8 + added)) s with 8 as it starts"
  expect "whether the README says \"$said\"" \
    "$(grep -qF "$said" <<<"$readme" && echo yes || echo no)" yes
fi
[ "$failures" -eq 0 ]
