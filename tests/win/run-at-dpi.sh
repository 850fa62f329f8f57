#!/usr/bin/env bash
# Runs one test executable under Wine while the display reports another resolution to it:
#   run-at-dpi.sh WINE_RUN DPI EXE [ARGS...]      (DPI: 144, 192, ...)
# Wine reads HKCU\Control Panel\Desktop\LogPixels when a process starts; the value is set for
# this run, ZEMQRA_EXPECT_DPI tells the suite what to expect, and the value the prefix had
# before is put back afterwards (or removed when there was none).
set -u
wine_run=$1 dpi=$2 exe=$3
shift 3
key='HKCU\Control Panel\Desktop'
previous=$("$wine_run" reg query "$key" /v LogPixels 2>/dev/null | tr -d '\r' |
  awk '$1 == "LogPixels" { print $3 }')
restore() {
  if [ -n "$previous" ]; then
    "$wine_run" reg add "$key" /v LogPixels /t REG_DWORD /d "$((previous))" /f >/dev/null 2>&1
  else
    "$wine_run" reg delete "$key" /v LogPixels /f >/dev/null 2>&1
  fi
}
"$wine_run" reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 || {
  echo "run-at-dpi: cannot set LogPixels" >&2; exit 1; }
trap restore EXIT
ZEMQRA_EXPECT_DPI=$dpi "$wine_run" "$exe" "$@"
