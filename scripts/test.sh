#!/usr/bin/env bash
# Sets up the machine, builds both flavours and runs every test suite: natively, then the
# Windows executables under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"

echo "== native build"
bash "$root/scripts/build.sh" native
echo "== native tests"
(cd "$root/build/native" && ctest --output-on-failure --parallel "$(nproc)")

echo "== windows program build"
bash "$root/scripts/build.sh" program
bash "$root/scripts/check-windows-binaries.sh" "$root/build/program"
bash "$root/scripts/check-imports.sh" "$root/build/program/shell"

echo "== windows test build"
bash "$root/scripts/build.sh" windows
bash "$root/scripts/check-windows-binaries.sh" "$root/build/windows"
echo "== windows tests (Wine)"
bash "$root/scripts/with-display.sh" "$root/build/windows/wineprefix" \
  bash -c "cd '$root/build/windows' && ctest --output-on-failure --parallel 4"
