#!/usr/bin/env bash
# Runs the end-to-end suite alone: builds the program and the Windows test build, then runs
# tests/e2e under Wine on one Xvfb display with a fresh prefix. A GoogleTest filter picks
# cases:
#   scripts/test-e2e.sh                 every case
#   scripts/test-e2e.sh 'Collision.*'   the name-collision cases only
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" program
bash "$root/scripts/build.sh" windows
export GTEST_FILTER=${1:-*}
# The Japanese-locale cases run in an entry of their own (Wine's ANSI code page follows LANG).
tests='^e2e_test$'
case "$GTEST_FILTER" in '*' | *Japanese*) tests='^e2e_(japanese_)?test$' ;; esac
bash "$root/scripts/with-display.sh" "$root/build/windows/wineprefix" \
  bash -c "cd '$root/build/windows' && ctest --output-on-failure -R '$tests'"
