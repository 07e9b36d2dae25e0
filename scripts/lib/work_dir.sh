# The demo's check of the update's work directory after its runs (sourced, not run).

# holds_only_the_installer LISTING COPY GOOD: succeeds only when LISTING, the sandbox's
# listing of "/var/lib" (one "path kind mode size" a line), holds exactly the work directory
# "/var/lib/Orvanta" with the installer "linux_agent" and the empty root of the temporary
# directories "Temp" in it, and COPY, the sandbox's copy of that installer, is GOOD byte for
# byte. Shows the listing's lines, or says what is wrong.
holds_only_the_installer() {
  local listing=$1 copy=$2 good=$3 size expected
  if ! [ -s "$listing" ]; then
    echo "    no listing of /var/lib was made ($listing is missing or empty)"
    return 1
  fi
  sed 's/^/    /' "$listing"
  size=$(stat -c %s "$good")
  expected=$(printf '%s\n' "/var/lib/Orvanta dir" "/var/lib/Orvanta/Temp dir" \
    "/var/lib/Orvanta/linux_agent file 0700 $size")
  # The directories' modes are the umask's; of the installer every field counts.
  if [ "$(awk '$2 == "dir" { print $1, $2; next } { print }' "$listing" | LC_ALL=C sort)" != \
    "$expected" ]; then
    echo "    /var/lib holds other than the work directory with the installer alone; expected:"
    sed 's/^/      /' <<<"$expected"
    return 1
  fi
  if ! cmp -s "$copy" "$good"; then
    echo "    the installer left in /var/lib/Orvanta is not the good one byte for byte"
    return 1
  fi
  echo "    /var/lib holds the work directory with the good installer (byte for byte) and an empty Temp"
}
