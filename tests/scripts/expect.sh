# The assertion of the scripts' tests (sourced, not run); the test ends with
# [ "$failures" -eq 0 ].

# expect WHAT ACTUAL EXPECTED: counts a failure, shown with WHAT, unless ACTUAL is EXPECTED.
failures=0
expect() {
  if [ "$2" != "$3" ]; then
    printf '%s:\n  expected: %s\n  actual:   %s\n' "$1" "${3//$'\n'/$'\n            '}" \
      "${2//$'\n'/$'\n            '}"
    failures=$((failures + 1))
  fi
}
