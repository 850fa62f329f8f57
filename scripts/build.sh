#!/usr/bin/env bash
# Configures and builds one flavour: scripts/build.sh native|windows|program [cmake options...]
#   native   build/native    portable code, the qra tool and their tests (g++)
#   windows  build/windows   the Windows test suites (mingw-w64, posix threads), run under Wine
#   program  build/program   the shipped executables ZEMqra.exe and ZEMqra-stop.exe
#                            (mingw-w64, win32 threads: no imports newer than Windows 95/NT 4)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
flavour=${1:?usage: build.sh native|windows|program [cmake options]}
shift
case "$flavour" in
  native) toolchain=() ;;
  windows) toolchain=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/i686-w64-mingw32.cmake" -DZEMQRA_BUILD_PROGRAM=OFF) ;;
  program) toolchain=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/i686-w64-mingw32-program.cmake" -DZEMQRA_BUILD_TESTS=OFF) ;;
  *) echo "build.sh: unknown flavour '$flavour'" >&2; exit 2 ;;
esac
build="$root/build/$flavour"
werror=OFF
[ "${CI:-}" = true ] && werror=ON
cmake -S "$root" -B "$build" "${toolchain[@]}" -DZEMQRA_WARNINGS_AS_ERRORS="$werror" "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)" -- --no-print-directory
