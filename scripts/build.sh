#!/usr/bin/env bash
# Configures and builds one flavour into build/FLAVOUR:
#   scripts/build.sh native|windows|program|sanitize|tsan|fuzz|fuzz32 [extra cmake options...]
#   native    portable code, the qra tool and their tests (g++)
#   windows   the Windows test suites (mingw-w64 i686, posix threads), run under Wine
#   program   the shipped executables ZEMqra.exe and ZEMqra-stop.exe (mingw-w64 i686, win32
#             threads: no imports newer than Windows 95 and NT 4.0)
#   sanitize  every native suite under AddressSanitizer and UndefinedBehaviorSanitizer (clang)
#   tsan      the native suites under ThreadSanitizer (clang)
#   fuzz, fuzz32  the libFuzzer targets (clang), 64-bit and 32-bit
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
flavour=${1:?usage: build.sh native|windows|program|sanitize|tsan|fuzz|fuzz32 [cmake options]}
shift
clang=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo)
case "$flavour" in
  native) options=() ;;
  windows) options=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/i686-w64-mingw32.cmake" -DZEMQRA_BUILD_PROGRAM=OFF) ;;
  program) options=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/i686-w64-mingw32-program.cmake" -DZEMQRA_BUILD_TESTS=OFF) ;;
  sanitize) options=("${clang[@]}" -DZEMQRA_SANITIZE=ON) ;;
  tsan) options=("${clang[@]}" -DZEMQRA_THREAD_SANITIZE=ON) ;;
  fuzz) options=("${clang[@]}" -DZEMQRA_BUILD_FUZZERS=ON -DZEMQRA_BUILD_TESTS=OFF) ;;
  fuzz32)
    # Sizes are 64-bit values read into 32-bit counts: the targets run in a 32-bit process too.
    options=("${clang[@]}" -DZEMQRA_BUILD_FUZZERS=ON -DZEMQRA_BUILD_TESTS=OFF
             -DCMAKE_C_FLAGS=-m32 -DCMAKE_CXX_FLAGS=-m32
             -DZLIB_LIBRARY=/usr/lib32/libz.so -DZLIB_INCLUDE_DIR=/usr/include) ;;
  *) echo "build.sh: unknown flavour '$flavour'" >&2; exit 2 ;;
esac
build="$root/build/$flavour"
werror=OFF
[ "${CI:-}" = true ] && werror=ON
cmake -S "$root" -B "$build" "${options[@]}" -DZEMQRA_WARNINGS_AS_ERRORS="$werror" "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)" -- --no-print-directory
