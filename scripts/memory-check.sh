#!/usr/bin/env bash
# Shows that extraction keeps its peak memory flat whatever the archive's size: makes a 64 MiB
# and a 1 GiB archive of data that does not compress (a few big files from /dev/urandom,
# --level 1), extracts each with `qra extract` under /usr/bin/time -v, checks the files and
# prints the peak resident memory of both steps. Not a test and not in CI: run it by hand.
# Needs some 3 GiB of free disk under TMPDIR (the files, the archive and what it extracts to);
# the writer streams the archive through its compression pieces, the extraction holds only its
# blocks and its stages' queues.
#   scripts/memory-check.sh [SIZE_MIB...]     (default: 64 1024)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(64 1024)

bash "$root/scripts/build.sh" native >/dev/null
bash "$root/scripts/build.sh" program >/dev/null
qra="$root/build/native/tools/qra/qra"
stub="$root/build/program/shell/ZEMqra.exe"
work=$(mktemp -d "${TMPDIR:-/tmp}/zemqra-memory.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
printf 'memory check\n' > pass

peak_kib() { sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$1"; }
elapsed() { sed -n 's/^[[:space:]]*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$1"; }

printf '%-10s %-14s %-18s %-18s %s\n' "data" "archive" "create peak RSS" "extract peak RSS" \
  "extract time"
for mib in "${sizes[@]}"; do
  rm -rf tree out archive.qra.exe && mkdir tree out
  # Four files of a quarter each: big files, and more than one of them.
  for i in 1 2 3 4; do
    head -c $((mib * 1024 * 1024 / 4)) /dev/urandom > "tree/part$i.bin"
  done
  /usr/bin/time -v "$qra" create -o archive.qra.exe --stub "$stub" --iterations 1000 \
    --level 1 --passphrase-file pass tree 2> create.time >/dev/null
  /usr/bin/time -v "$qra" extract -C out --passphrase-file pass archive.qra.exe \
    2> extract.time >/dev/null
  for i in 1 2 3 4; do cmp -s "tree/part$i.bin" "out/tree/part$i.bin" || {
    echo "memory-check: out/tree/part$i.bin differs" >&2; exit 1; }; done
  printf '%-10s %-14s %-18s %-18s %s\n' "$mib MiB" "$(($(stat -c %s archive.qra.exe) / 1048576)) MiB" \
    "$(($(peak_kib create.time) / 1024)) MiB" "$(($(peak_kib extract.time) / 1024)) MiB" \
    "$(elapsed extract.time)"
done
