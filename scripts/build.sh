#!/usr/bin/env bash
# Configures and builds one flavour: scripts/build.sh native|windows [extra cmake options...]
# Build folders: build/native and build/windows.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
flavour=${1:?usage: build.sh native|windows [cmake options]}
shift
case "$flavour" in
  native) toolchain=() ;;
  windows) toolchain=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/i686-w64-mingw32.cmake") ;;
  *) echo "build.sh: unknown flavour '$flavour'" >&2; exit 2 ;;
esac
build="$root/build/$flavour"
werror=OFF
[ "${CI:-}" = true ] && werror=ON
cmake -S "$root" -B "$build" "${toolchain[@]}" -DZEMQRA_WARNINGS_AS_ERRORS="$werror" "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)" -- --no-print-directory
