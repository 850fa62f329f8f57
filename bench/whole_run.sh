#!/usr/bin/env bash
# Whole runs of one payload of real files, side by side, repeated: `qra create` on all threads
# and on one beside `7zz a` (Deflate + AES-256) into tmpfs, with the cost of create's
# independent pieces against one serial stream (bench/create_stream_cost), and the peak memory
# of create for 1 GiB; then `qra extract` to tmpfs
# and to disk, `7zz x` of the same files (Deflate + AES-256) to both, the composed limit
# (decryption alone plus inflate alone, bench/extraction_limit), `qra test` (the whole pipeline,
# nothing written), the Windows program under Wine driven by bench/program_driver.exe, and the
# peak memory of each (GNU time). Writes one line per run into RESULTS/whole.tsv.
#
# usage: bench/whole_run.sh BUILD_DIR RESULTS_DIR   (called by scripts/bench.sh)
# environment: BENCH_WORK (tmpfs folder, default /dev/shm/zemqra-bench), BENCH_ROUNDS (5),
#              BENCH_WINE_ROUNDS (3), BENCH_MIB (256), BENCH_LARGE (1: also a 1 GiB archive)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: whole_run.sh BUILD_DIR RESULTS_DIR}
results=${2:?usage: whole_run.sh BUILD_DIR RESULTS_DIR}
work=${BENCH_WORK:-/dev/shm/zemqra-bench}
rounds=${BENCH_ROUNDS:-5}
wine_rounds=${BENCH_WINE_ROUNDS:-3}
mib=${BENCH_MIB:-256}
large=${BENCH_LARGE:-1}
disk="$root/build/bench-disk"  # on the disk the worktree lives on, not tmpfs

qra="$build/tools/qra/qra"
limit="$build/bench/extraction_limit"
stub="$root/build/program/shell/ZEMqra.exe"
driver="$build/program_driver.exe"
qra_exe="$root/build/program/tools/qra/qra.exe"
mkdir -p "$work" "$disk" "$results"
tsv="$results/whole.tsv"
printf 'run\tround\tseconds\tpeak_kib\n' >"$tsv"

# --- the payload and the two archives, made once and kept while their inputs stay the same
passphrase_file="$work/pass.txt"
(umask 077 && printf 'bench passphrase\n' >"$passphrase_file")
chmod 600 "$passphrase_file"  # qra warns about a passphrase file others can read
passphrase=$(head -n1 "$passphrase_file")
if [ ! -s "$work/payload.txt" ] || ! grep -q " ${mib}.0 MiB" "$work/payload.txt"; then
  rm -f "$work/bench.qra.exe" "$work/bench.7z" "$work/large.qra.exe"
  python3 "$root/bench/collect_payload.py" "$work/payload" "$mib" | tee "$work/payload.txt"
fi
tops=(include doc bin lib)
stub_sum=$(sha1sum "$stub" | cut -d' ' -f1)
if [ ! -s "$work/bench.qra.exe" ] || [ "$(cat "$work/bench.qra.stub" 2>/dev/null)" != "$stub_sum" ]; then
  echo "whole run: packing the payload with qra create (default level 9)"
  (cd "$work/payload" && "$qra" create -o "$work/bench.qra.exe" --stub "$stub" \
    --passphrase-file "$passphrase_file" "${tops[@]}")
  echo "$stub_sum" >"$work/bench.qra.stub"
fi
if [ ! -s "$work/bench.7z" ]; then
  echo "whole run: packing the payload with 7zz a -m0=Deflate -mhe=on -p..."
  (cd "$work/payload" && 7zz a -bd -m0=Deflate -mhe=on -p"$passphrase" "$work/bench.7z" \
    "${tops[@]}" >/dev/null)
fi
payload_bytes=$(du -sb --apparent-size "$work/payload" | cut -f1)
printf '# payload_bytes %s\n# qra_archive_bytes %s\n# 7z_archive_bytes %s\n' "$payload_bytes" \
  "$(stat -c%s "$work/bench.qra.exe")" "$(stat -c%s "$work/bench.7z")" >>"$tsv"
# Items: the files and folders the archive holds, each one node on the run's created list.
printf '# files %s\n# items %s\n' "$(find "$work/payload" -type f | wc -l)" \
  "$(cd "$work/payload" && find "${tops[@]}" | wc -l)" >>"$tsv"

# Runs a command under GNU time; appends name, round, wall seconds and peak memory.
measure() {
  local name=$1 round=$2
  shift 2
  local report="$results/time.txt"
  if ! /usr/bin/time -v -o "$report" "$@" >/dev/null 2>"$results/stderr.txt"; then
    # qra test and extract end with 0; anything else is a failed run and spoils the table.
    echo "whole run: $name failed:" >&2
    cat "$results/stderr.txt" >&2
    exit 1
  fi
  local wall peak
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, t, ":"); s = 0;
           for (i = 1; i <= n; ++i) s = s * 60 + t[i]; print s}' "$report")
  peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$report")
  printf '%s\t%s\t%s\t%s\n' "$name" "$round" "$wall" "$peak" >>"$tsv"
}

fresh() { rm -rf "$1" && mkdir -p "$1"; }

same_as_payload() {
  if ! diff -r -q "$work/payload" "$1" >/dev/null; then
    echo "whole run: $1 differs from the payload" >&2
    exit 1
  fi
}

# --- create beside 7zz a, into tmpfs: the archives are removed after each run
"$build/bench/create_stream_cost" 9 "${tops[@]/#/$work/payload/}" | sed 's/^/# /' >>"$tsv"
for round in $(seq "$rounds"); do
  echo "whole run: create, round $round of $rounds"
  for threads in all one; do
    jobs=()
    [ $threads = one ] && jobs=(-j 1)
    (cd "$work/payload" && measure "qra_create_${threads}_threads" "$round" "$qra" create -q \
      "${jobs[@]}" -o "$work/made.qra.exe" --stub "$stub" --passphrase-file "$passphrase_file" \
      "${tops[@]}")
    [ "$round" = 1 ] && printf '# qra_create_%s_threads_bytes %s\n' "$threads" \
      "$(stat -c%s "$work/made.qra.exe")" >>"$tsv"
    rm -f "$work/made.qra.exe"
  done
  (cd "$work/payload" && measure 7zz_a_tmpfs "$round" 7zz a -bd -t7z -m0=Deflate -mhe=on \
    -p"$passphrase" "$work/made.7z" "${tops[@]}")
  [ "$round" = 1 ] && printf '# 7zz_a_bytes %s\n' "$(stat -c%s "$work/made.7z")" >>"$tsv"
  rm -f "$work/made.7z"
done
printf '# usable_processors %s\n' "$(nproc)" >>"$tsv"

for round in $(seq "$rounds"); do
  echo "whole run: round $round of $rounds"
  fresh "$work/out-qra"
  measure qra_extract_tmpfs "$round" "$qra" extract -C "$work/out-qra" \
    --passphrase-file "$passphrase_file" "$work/bench.qra.exe"
  [ "$round" = 1 ] && same_as_payload "$work/out-qra"
  rm -rf "$work/out-qra"
  fresh "$work/out-7z"
  measure 7zz_x_tmpfs "$round" 7zz x -bd -y -p"$passphrase" -o"$work/out-7z" "$work/bench.7z"
  [ "$round" = 1 ] && same_as_payload "$work/out-7z"
  rm -rf "$work/out-7z"
  measure qra_test "$round" "$qra" test --passphrase-file "$passphrase_file" "$work/bench.qra.exe"
  "$limit" "$work/bench.qra.exe" "$passphrase_file" 1 >"$results/limit.txt"
  for part in decrypt inflate limit; do
    printf '%s\t%s\t%s\t\n' "$part" "$round" \
      "$(awk -v k="${part}_seconds" '$1 == k {print $2}' "$results/limit.txt")" >>"$tsv"
  done
  fresh "$disk/out-qra"
  sync
  measure qra_extract_disk "$round" "$qra" extract -C "$disk/out-qra" \
    --passphrase-file "$passphrase_file" "$work/bench.qra.exe"
  rm -rf "$disk/out-qra"
  fresh "$disk/out-7z"
  sync
  measure 7zz_x_disk "$round" 7zz x -bd -y -p"$passphrase" -o"$disk/out-7z" "$work/bench.7z"
  rm -rf "$disk/out-7z"
done

# --- peak memory flat in the archive size: the payload four times over, 1 GiB, packed fast
if [ "$large" = 1 ]; then
  echo "whole run: packing four copies of the payload (1 GiB) with qra create --level 1"
  rm -rf "$work/large" "$work/large.qra.exe" && mkdir -p "$work/large"
  for copy in a b c d; do ln -s ../payload "$work/large/$copy"; done
  (cd "$work/large" && measure qra_create_1gib 1 "$qra" create -q -o "$work/large.qra.exe" \
    --stub "$stub" --level 1 --passphrase-file "$passphrase_file" a b c d)
  printf '# large_payload_bytes %s\n# large_archive_bytes %s\n# large_items %s\n' \
    "$((payload_bytes * 4))" "$(stat -c%s "$work/large.qra.exe")" \
    "$(cd "$work/large" && find -L a b c d | wc -l)" >>"$tsv"
  fresh "$work/out-large"
  measure qra_extract_tmpfs_1gib 1 "$qra" extract -C "$work/out-large" \
    --passphrase-file "$passphrase_file" "$work/large.qra.exe"
  rm -rf "$work/out-large"
fi

# --- the Windows program under Wine, on the same archive, into an empty folder each time
if [ "$wine_rounds" -gt 0 ]; then
  echo "whole run: the Windows program under Wine, $wine_rounds rounds"
  wine_script="$results/wine-rounds.sh"
  windows_work="Z:${work//\//\\}"  # the same folder as Wine's Windows programs name it
  cat >"$wine_script" <<EOF
set -euo pipefail
for round in \$(seq $wine_rounds); do
  rm -rf '$work/out-wine' && mkdir '$work/out-wine'
  wine '$driver' '$windows_work\\bench.qra.exe' '$windows_work\\out-wine' \
    '$windows_work\\pass.txt' 900 >'$results/wine.txt'
  ok=\$(awk '\$1 == "ok_to_exit_seconds" {print \$2}' '$results/wine.txt')
  launch=\$(awk '\$1 == "launch_to_exit_seconds" {print \$2}' '$results/wine.txt')
  printf 'wine_ok_to_exit\t%s\t%s\t\nwine_launch_to_exit\t%s\t%s\t\n' \$round \$ok \$round \$launch >>'$tsv'
  if [ \$round = 1 ] && ! diff -r -q '$work/payload' '$work/out-wine' >/dev/null; then
    echo "whole run: the Windows program's output differs from the payload" >&2
    exit 1
  fi
  # The same core without the dialogs: qra.exe of the program's build, under the same Wine.
  rm -rf '$work/out-wine' && mkdir '$work/out-wine'
  started=\$(date +%s.%N)
  wine '$qra_exe' extract -C '$windows_work\\out-wine' --passphrase-file '$windows_work\\pass.txt' \
    '$windows_work\\bench.qra.exe' >/dev/null
  ended=\$(date +%s.%N)
  printf 'wine_qra_extract\t%s\t%s\t\n' \$round \$(awk "BEGIN {print \$ended - \$started}") >>'$tsv'
  # And nothing written: what is left is the pipeline itself, 32-bit, under Wine.
  started=\$(date +%s.%N)
  wine '$qra_exe' test --passphrase-file '$windows_work\\pass.txt' '$windows_work\\bench.qra.exe' \
    >/dev/null
  ended=\$(date +%s.%N)
  printf 'wine_qra_test\t%s\t%s\t\n' \$round \$(awk "BEGIN {print \$ended - \$started}") >>'$tsv'
done
rm -rf '$work/out-wine'
EOF
  bash "$root/scripts/with-display.sh" "$build/wineprefix" bash "$wine_script"
fi
echo "whole run: results in $tsv"
