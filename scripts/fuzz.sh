#!/usr/bin/env bash
# Builds the fuzz targets and runs each of them for a while, all at the same time:
#   scripts/fuzz.sh [-t SECONDS] [-b FLAVOUR]... [TARGET...]
# SECONDS per target (default 180); FLAVOUR fuzz (64-bit, the default) and/or fuzz32; TARGET
# names from fuzz/ (default: all). Each run starts from the seeds in fuzz/corpus/TARGET and
# keeps what it finds in build/FLAVOUR/corpus/TARGET (the repository's seeds stay small); an
# input that breaks a target is kept as build/FLAVOUR/artifacts/TARGET-crash-* and its log
# in build/FLAVOUR/logs/TARGET.log. Exits 1 when any target failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=180
flavours=()
while getopts "t:b:" option; do
  case "$option" in
    t) seconds=$OPTARG ;;
    b) flavours+=("$OPTARG") ;;
    *) echo "usage: fuzz.sh [-t SECONDS] [-b fuzz|fuzz32]... [TARGET...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ ${#flavours[@]} -eq 0 ] && flavours=(fuzz)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(archive_location_fuzzer payload_writer_fuzzer extraction_fuzzer utf16_to_utf8_fuzzer
           secure_edit_text_fuzzer path_text_fuzzer journal_repair_fuzzer)
fi

for flavour in "${flavours[@]}"; do
  echo "== fuzz build ($flavour)"
  bash "$root/scripts/build.sh" "$flavour"
done

pids=()
names=()
for flavour in "${flavours[@]}"; do
  build="$root/build/$flavour"
  mkdir -p "$build/artifacts" "$build/logs"
  for target in "${targets[@]}"; do
    corpus="$build/corpus/$target"
    mkdir -p "$corpus" "$build/scratch"
    # A folder of this run's own: another run of the same target (CI's short one beside a long
    # one) must not sweep the scratch roots of this one away.
    scratch=$(mktemp -d "$build/scratch/$target.XXXXXX")
    # The targets write their scratch folders under TMPDIR; a run stopped by a failure leaves
    # its folder there for a look.
    TMPDIR="$scratch" "$build/fuzz/$target" "$corpus" "$root/fuzz/corpus/$target" \
      -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$target-" >"$build/logs/$target.log" 2>&1 &
    pids+=($!)
    names+=("$flavour/$target")
  done
done
echo "== fuzzing ${names[*]} for $seconds s each"

failed=0
for i in "${!pids[@]}"; do
  status=0
  wait "${pids[$i]}" || status=$?
  log="$root/build/${names[$i]%%/*}/logs/${names[$i]#*/}.log"
  summary=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n1 | sed -E 's/[[:space:]]+/ /g' || true)
  if [ "$status" -eq 0 ]; then
    echo "${names[$i]}: ok ${summary:-(no summary)}"
  else
    failed=1
    echo "${names[$i]}: FAILED (status $status), see $log"
    grep -a -E 'FUZZ CHECK FAILED|ERROR: AddressSanitizer|runtime error|ERROR: libFuzzer|Test unit written' \
      "$log" | head -n 5 || true
  fi
done
exit "$failed"
