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
# FAKE_CMAKE_BUILD says: "ok" (the default) prints two ninja lines naming FAKE_RUN, "fail"
# fails at once, "block" says that it started and blocks until it is interrupted. DIR/tmp is
# to be the scripts' TMPDIR.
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
  ok) printf '%s\n' "[1/2] fake build step of run \${FAKE_RUN:-1}" \
    "[2/2] fake link of run \${FAKE_RUN:-1}" ;;
  fail) exit 1 ;;
  block) say_started; exec sleep infinity ;;
esac
EOF
}

# write_fake FILE: an executable bash script of the text on the input; say_started in it
# writes "started PGID" into the FIFO FAKE_STARTED.
write_fake() {
  mkdir -p "$(dirname "$1")"
  {
    echo '#!/usr/bin/env bash'
    echo 'set -euo pipefail'
    echo 'say_started() { echo "started $(ps -o pgid= -p $$)" >"$FAKE_STARTED"; }'
    cat
  } >"$1"
  chmod +x "$1"
}

# real_setup DIR: the copy's setup is the real one, with fakes of what it runs:
# dpkg-query finds nothing installed, apt-get's install says it started and blocks, sudo runs
# its command.
real_setup() {
  local dir=$1
  cp "$source_dir/scripts/setup" "$dir/root/scripts/setup"
  write_fake "$dir/bin/dpkg-query" <<<'exit 1'
  write_fake "$dir/bin/sudo" <<<'exec "$@"'
  write_fake "$dir/bin/apt-get" <<<'[ "$1" = update ] || { say_started; exec sleep infinity; }'
}

# release_fakes DIR: the programs that the demo runs from build/release once it was built. The
# signing tool writes a payload and its signed copy; the test server prints its port, reads
# its input until it closes and then lists one request; the sandbox does as FAKE_SANDBOX
# says: "canned" (the default) prints host lines in which check 9 passes and check 6 gets as
# far as naming the dump of host step 257, "block" says it started and blocks.
release_fakes() {
  local build=$1/root/build/release
  write_fake "$build/tools/wendrel_sign/wendrel_sign" <<'EOF'
if [ "$1" = --recording-script ]; then printf 'payload\n' >"$4"; else cp "$2" "$3"; fi
EOF
  # Builtins only: one process, which ends at once when it is signalled.
  write_fake "$build/tests/support/test_http_server/wendrel_test_http_server" <<'EOF'
echo "port 1"
while read -r _; do :; done
echo "request GET /build/linux_agent"
EOF
  write_fake "$build/tests/e2e/wendrel_e2e_sandbox" <<'EOF'
if [ "${FAKE_SANDBOX:-canned}" = block ]; then say_started; exec sleep infinity; fi
printf '%s\n' "host: step 6: create seq=250" "host: create: succeeded" \
  "host: step 256: delete seq=250" "host: log: [AutoUpdate] DeleteUpdateLogic: 250" \
  "host: delete: succeeded"
exit 1
EOF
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
