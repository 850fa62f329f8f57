#!/usr/bin/env bash
# Every Windows executable must be a 32-bit PE that imports system DLLs only (oleacc and
# oleaut32: the end-to-end suite asks the program what assistive technology sees).
set -euo pipefail
build=${1:?usage: check-windows-binaries.sh BUILD_DIR}
allowed='^(kernel32|user32|gdi32|comctl32|comdlg32|shell32|ole32|oleaut32|oleacc|advapi32|msvcrt|ws2_32)\.dll$'
status=0
while IFS= read -r exe; do
  if ! file -b "$exe" | grep -q '^PE32 executable'; then
    echo "check-windows-binaries: $exe is not a PE32 executable" >&2; status=1
  fi
  while IFS= read -r dll; do
    if ! echo "$dll" | tr 'A-Z' 'a-z' | grep -Eq "$allowed"; then
      echo "check-windows-binaries: $exe imports $dll" >&2; status=1
    fi
  done < <(i686-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')
done < <(find "$build" -name '*.exe' -not -path '*/wineprefix/*' -not -path '*/CMakeFiles/*')
exit $status
