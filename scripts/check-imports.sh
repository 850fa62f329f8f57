#!/usr/bin/env bash
# Compares the import tables of the shipped executables with the reviewed list in
# shell/ZEMqra.imports: a new import must be checked against the oldest systems first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program_dir=${1:-$root/build/program/shell}
status=0
for exe in "$program_dir/ZEMqra.exe" "$program_dir/ZEMqra-stop.exe"; do
  if ! diff <(grep -v '^#' "$root/shell/ZEMqra.imports") <(bash "$root/scripts/list-imports.sh" "$exe"); then
    echo "check-imports: $exe imports differ from shell/ZEMqra.imports (< listed, > built)" >&2
    status=1
  fi
done
[ $status -eq 0 ] && echo "check-imports: both executables import only the reviewed functions"
exit $status
