# A scratch copy of scripts/ among fakes of what the scripts run, for their tests (sourced,
# not run). The copy finds its root from its own path, so no real build is made and the demo
# finds the fakes where the build would put its programs.
#
#   source SOURCE_DIR/tests/scripts/fake_root.sh SOURCE_DIR SCRATCH
#
# sets source_dir and scratch, an empty directory, and gives the test expect.sh.
source_dir=$1
scratch=$2
source "$source_dir/tests/scripts/expect.sh"
rm -rf "$scratch"
mkdir -p "$scratch"

# What the scripts take from the environment is the test's to set.
unset WENDREL_JOBS WENDREL_DEMO_SKIP_SETUP WENDREL_DEMO_PLANT

# make_root DIR: DIR/root/scripts is the copy, its setup a stub that records each run in
# DIR/setup-runs; DIR/bin, to come first on PATH, holds the fake cmake, which records each
# call's arguments as a line of DIR/cmake-calls. A configure succeeds; a build does as
# FAKE_CMAKE_BUILD says: "ok" (the default) prints two ninja lines, "fail"
# fails at once. DIR/tmp is to be the scripts' TMPDIR.
make_root() {
  local dir=$1
  mkdir -p "$dir/root" "$dir/bin" "$dir/tmp"
  cp -R "$source_dir/scripts" "$dir/root/"
  write_fake "$dir/root/scripts/setup" <<EOF
echo run >>"$dir/setup-runs"
EOF
  write_fake "$dir/bin/cmake" <<EOF
printf '%s\n' "\$*" >>"$dir/cmake-calls"
[ "\$1" = --build ] || exit 0
case "\${FAKE_CMAKE_BUILD:-ok}" in
  ok) printf '%s\n' "[1/2] fake build step" "[2/2] fake link" ;;
  fail) exit 1 ;;
esac
EOF
}

# write_fake FILE: an executable bash script of the text on the input.
write_fake() {
  mkdir -p "$(dirname "$1")"
  {
    echo '#!/usr/bin/env bash'
    echo 'set -euo pipefail'
    cat
  } >"$1"
  chmod +x "$1"
}

# run_in DIR SCRIPT [ARGUMENT...]: runs SCRIPT with the fakes of DIR first on PATH and
# TMPDIR DIR/tmp, its standard output and error in DIR/said, and sets status to its exit
# code; a run that does not end within a generous minute is killed.
run_in() {
  local dir=$1
  shift
  status=0
  PATH="$dir/bin:$PATH" TMPDIR="$dir/tmp" timeout -k 5 60 "$@" >"$dir/said" 2>&1 || status=$?
}

# touched DIR: what of DIR the scripts ran or wrote: the setup stub's and the fake cmake's
# records, the build directory and what is in TMPDIR, one a line.
touched() {
  local path
  for path in "$1"/setup-runs "$1"/cmake-calls "$1"/root/build "$1"/tmp/*; do
    if [ -e "$path" ]; then echo "${path#"$1"/}"; fi
  done
}
