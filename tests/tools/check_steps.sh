# Sourced by the shell suites of tests/tools: a scratch folder of the suite's own ($work,
# removed on exit) and one counted step at a time; `finish` prints the tally and fails the suite
# when a step failed.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passed=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then passed=$((passed + 1)); else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
finish() {
  echo "$passed passed, $failures failed"
  [ "$failures" -eq 0 ]
}
