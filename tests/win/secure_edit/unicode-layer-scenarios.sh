#!/usr/bin/env bash
# Runs the Unicode layer suite once per registry state, each in a fresh process (the layer is
# loaded once per process):  unicode-layer-scenarios.sh WINE_RUN RUN_AS_VERSION EXE LAYER_DIR
# LAYER_DIR holds the test's own unicows.dll. The registry key is removed at the end.
set -u
wine_run=$1 run_as=$2 exe=$3 layer_dir=$4
key='HKLM\Software\ZEM Corporation\ZEM'
folder=$("$wine_run" winepath -w "$layer_dir" 2>/dev/null | tr -d '\r')
folder=${folder%\\}
failed=0
# Wine has a unicows.dll of its own, which it would load in place of the test's.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}unicows=n"

set_value() { "$wine_run" reg add "$key" /v InstallPath "$@" /f >/dev/null 2>&1; }
clear_key() { "$wine_run" reg delete "$key" /f >/dev/null 2>&1; }

scenario() {  # NAME VERSION FILTER
  echo "== $1"
  if [ "$2" = nt ]; then
    ZEMQRA_EXPECT_PLATFORM=2 "$wine_run" "$exe" --gtest_filter="$3" || failed=1
  else
    ZEMQRA_EXPECT_PLATFORM=1 bash "$run_as" "$wine_run" "$2" "$exe" --gtest_filter="$3" || failed=1
  fi
}

clear_key
scenario "Windows 98, no registry key: Kernel32.dll" win98 '*Platform*:*Kernel32*'
set_value /d "$folder\\"
scenario "Windows 98, InstallPath names the folder: its unicows.dll" win98 '*Platform*:*Unicows*'
scenario "Windows Me, the same" winme '*Platform*:*Unicows*'
scenario "NT family, the same value: Kernel32.dll" nt '*Platform*:*Kernel32*'
set_value /d "$folder"
scenario "Windows 98, no final backslash: Kernel32.dll" win98 '*Platform*:*Kernel32*'
set_value /t REG_BINARY /d "$(printf '41%.0s' $(seq 260))"
scenario "Windows 98, 260 bytes without a zero: Kernel32.dll" win98 '*Platform*:*Kernel32*'
clear_key
exit $failed
