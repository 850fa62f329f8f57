#!/usr/bin/env bash
# Every archive carries the program: ZEMqra.exe and ZEMqra-stop.exe of the program build are
# to stay within 96 KiB. Prints each size against that budget; fails when either is over the
# limit, the budget unless a lower or higher one is given (one to hold the program to its size
# of the day while it is over the budget, so that it cannot grow unseen).
#   scripts/check-program-size.sh [PROGRAM_DIR [LIMIT]]   (default build/program/shell, 98304)
# What an executable is made of: the map file beside it (ZEMqra.map, ZEMqra-stop.map).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program_dir=${1:-$root/build/program/shell}
budget=98304
limit=${2:-$budget}
status=0
for exe in "$program_dir/ZEMqra.exe" "$program_dir/ZEMqra-stop.exe"; do
  size=$(stat -c %s "$exe")
  if [ "$size" -gt "$budget" ]; then
    against="$((size - budget)) over the budget of $budget"
  else
    against="$((budget - size)) left of the budget of $budget"
  fi
  if [ "$size" -gt "$limit" ]; then
    echo "check-program-size: $(basename "$exe") is $size bytes, past the limit of $limit ($against)" >&2
    status=1
  else
    echo "check-program-size: $(basename "$exe") is $size bytes ($against)"
  fi
done
exit $status
