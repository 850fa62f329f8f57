#!/usr/bin/env bash
# Every archive carries the program: ZEMqra.exe and ZEMqra-stop.exe of the program build must
# each stay within 96 KiB. Prints each size and its room left; fails when either is over.
#   scripts/check-program-size.sh [PROGRAM_DIR]   (default build/program/shell)
# What an executable is made of: the map file beside it (ZEMqra.map, ZEMqra-stop.map).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program_dir=${1:-$root/build/program/shell}
budget=98304
status=0
for exe in "$program_dir/ZEMqra.exe" "$program_dir/ZEMqra-stop.exe"; do
  size=$(stat -c %s "$exe")
  if [ "$size" -gt "$budget" ]; then
    echo "check-program-size: $(basename "$exe") is $size bytes, over the budget of $budget by $((size - budget))" >&2
    status=1
  else
    echo "check-program-size: $(basename "$exe") is $size bytes ($((budget - size)) left of $budget)"
  fi
done
exit $status
