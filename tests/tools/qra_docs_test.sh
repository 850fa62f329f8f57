#!/usr/bin/env bash
# The help of qra, its manual page and the README's qra section name the same commands and
# options: each option in `qra --help` is in the other two, each option of the manual page is
# in the help.
# Usage: qra_docs_test.sh QRA MANUAL_PAGE README
set -u
qra=${1:?usage: qra_docs_test.sh QRA MANUAL_PAGE README}
manual=$(sed 's/\\-/-/g; s/\\f[BIRP]//g' "${2:?}")
readme=$(sed -n '/^## The `qra` tool/,/^## /p' "${3:?}")
help=$("$qra" --help)
failures=0
missing() { echo "FAILED: $1"; failures=$((failures + 1)); }

options=$(printf '%s\n' "$help" | sed -n 's/^  \(-[^ ,]*\)\(, \(-[^ ]*\)\)\{0,1\}.*/\1 \3/p')
[ -n "$options" ] || missing "no options found in qra --help"
for option in $options --version; do
  grep -qe "$option" <<<"$manual" || missing "$option is in --help but not in the manual page"
  grep -qe "\`[^\`]*$option\b" <<<"$readme" || missing "$option is in --help but not in the README"
done
for command in create extract list test help; do
  grep -qe "qra $command" <<<"$help" || missing "command $command is not in --help"
  grep -qe "^\.B qra $command" <<<"$manual" || missing "command $command is not in the manual page"
  grep -qe "$command" <<<"$readme" || missing "command $command is not in the README"
done
# The manual page's options, each a .TP entry: every one of them is in the help too.
for option in $(sed -n '/^\.SH OPTIONS/,/^\.SH /{/^\.TP/{n;p}}' "$2" | sed 's/\\-/-/g' |
                grep -o -- '-[-a-zA-Z]*' | sort -u); do
  grep -qe "$option\b" <<<"$help" || missing "$option is in the manual page but not in --help"
done
[ "$failures" -eq 0 ] && echo "help, manual page and README agree"
[ "$failures" -eq 0 ]
