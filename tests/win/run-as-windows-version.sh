#!/usr/bin/env bash
# Runs one test executable under Wine while Wine reports another Windows version to it:
#   run-as-windows-version.sh WINE_RUN VERSION EXE [ARGS...]      (VERSION: win95, win98, ...)
# The version is set for this executable alone (HKCU\Software\Wine\AppDefaults\<exe>), so the
# suites that run at the same time keep theirs, and it is removed again afterwards.
set -u
wine_run=$1 version=$2 exe=$3
shift 3
key="HKCU\\Software\\Wine\\AppDefaults\\$(basename "$exe")"
"$wine_run" reg add "$key" /v Version /d "$version" /f >/dev/null 2>&1 || {
  echo "run-as-windows-version: cannot set $key" >&2; exit 1; }
"$wine_run" "$exe" "$@"
status=$?
"$wine_run" reg delete "$key" /f >/dev/null 2>&1
exit $status
