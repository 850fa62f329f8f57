#!/usr/bin/env bash
# Fails when product code calls a string function that writes without a bound: wsprintf,
# lstrcpy, lstrcat, strcpy, strcat, sprintf (with their A/W forms and the v... variants).
# The bounded forms (snprintf, lstrcpynA) are fine. Tests, fuzz targets and benchmarks are
# not product code.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
unbounded='(w?v?sprintf[AW]?|lstrcpy[AW]?|lstrcat[AW]?|strcpy|strcat|wcscpy|wcscat)'
found=$(cd "$root" && git ls-files --cached --others --exclude-standard -- '*.c' '*.cpp' '*.h' '*.hpp' |
  grep -Ev '^(tests|fuzz|bench)/' |
  xargs -r grep -nEw "$unbounded" || true)
if [ -n "$found" ]; then
  echo "check-string-calls: unbounded string calls in product code (use snprintf or lstrcpynA):" >&2
  echo "$found" >&2
  exit 1
fi
echo "check-string-calls: no unbounded string calls in product code"
