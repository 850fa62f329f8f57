# Sourced by the qra suites after check_steps.sh: check_option_table QRA TABLE runs each row of
# TABLE (arguments|exit status|a line the output must hold, "-" for none; '#' lines skipped).
check_option_table() {
  local qra=$1 table=$2 arguments status expected output got
  check "the option table $table is there" test -s "$table"
  while IFS='|' read -r arguments status expected; do
    case "$arguments" in '#'*) continue ;; esac
    [ -z "$status" ] && continue
    # shellcheck disable=SC2086
    output=$("$qra" $arguments 2>&1); got=$?
    check "qra $arguments exits $status (got $got)" test "$got" = "$status"
    [ "$expected" = - ] || check "qra $arguments says '$expected'" grep -qF -- "$expected" <<<"$output"
  done < "$table"
}
