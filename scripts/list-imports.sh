#!/usr/bin/env bash
# Prints the import table of a Windows executable, one "dll function" line each, sorted.
set -euo pipefail
exe=${1:?usage: list-imports.sh EXE}
i686-w64-mingw32-objdump -p "$exe" | awk '
  /^\tDLL Name: / { dll = tolower($3); next }
  dll != "" && /^\t[0-9a-f]+\t/ { print dll, $3 }
' | sort -u
