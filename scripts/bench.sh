#!/usr/bin/env bash
# The benchmarks, side by side with the peers, in one command; prints the tables and targets
# (Markdown) and keeps them in build/bench-results/. Not part of CI.
#   scripts/bench.sh            primitives, whole runs (5 rounds), Wine (3 rounds), 1 GiB check
#   scripts/bench.sh --quick    fewer repetitions, no 1 GiB archive, one Wine round
# Everything runs on this machine: figures depend on its load (say so when quoting them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
quick=0
[ "${1:-}" = --quick ] && quick=1

bash "$root/scripts/setup.sh"
# Tools only the benchmarks use, so scripts/setup.sh does not install them: 7-Zip (the peer of
# the whole runs), GNU time (peak memory), Python (the summary).
missing=()
command -v 7zz >/dev/null || missing+=(7zip)
[ -x /usr/bin/time ] || missing+=(time)
command -v python3 >/dev/null || missing+=(python3)
if [ ${#missing[@]} -gt 0 ]; then
  echo "bench: installing ${missing[*]} for the benchmarks only (apt-get)"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
fi

build="$root/build/bench"
results="$root/build/bench-results"
mkdir -p "$results"
echo "== building (benchmarks, the Windows program, its driver)"
cmake -S "$root" -B "$build" -DZEMQRA_BUILD_BENCHMARKS=ON -DZEMQRA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" -- --no-print-directory >/dev/null
bash "$root/scripts/build.sh" program >/dev/null
i686-w64-mingw32-g++ -O2 -static -Wall -Wextra -o "$build/program_driver.exe" \
  "$root/bench/program_driver.cpp" -luser32

repetitions=9
[ $quick = 1 ] && repetitions=3
echo "== primitives ($repetitions repetitions each, in random order)"
"$build/bench/crypto_bench" --benchmark_repetitions=$repetitions \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
  --benchmark_out="$results/crypto.json" --benchmark_out_format=json >/dev/null

echo "== whole runs"
if [ $quick = 1 ]; then
  BENCH_ROUNDS=${BENCH_ROUNDS:-3} BENCH_WINE_ROUNDS=${BENCH_WINE_ROUNDS:-1} BENCH_LARGE=0 \
    bash "$root/bench/whole_run.sh" "$build" "$results"
else
  bash "$root/bench/whole_run.sh" "$build" "$results"
fi

{
  echo "Figures from $(hostname), $(date -u +%Y-%m-%d) ($(nproc) CPUs: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'); load average $(cut -d' ' -f1-3 /proc/loadavg) at the end)."
  echo
  python3 "$root/bench/summarize.py" "$results"
} | tee "$results/summary.md"
