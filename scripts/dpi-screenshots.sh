#!/usr/bin/env bash
# The passphrase dialog at several display resolutions, under Xvfb with captions and frames
# drawn by Wine:  scripts/dpi-screenshots.sh [OUTPUT_DIR] [DPI...]   (default: docs, the
# README's pictures; 96 144 192). Writes passphrase-dpi-N.png for each DPI: the prompt after a
# wrong passphrase and the Caps Lock note (both with the notice icon), and the field with its
# text shown and wrapped onto a second line. Needs the Windows build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/docs}
shift || true
dpis=("$@")
[ ${#dpis[@]} -gt 0 ] || dpis=(96 144 192)
mkdir -p "$out"
out=$(cd "$out" && pwd)

[ -n "${ZEMQRA_WITH_DISPLAY:-}" ] || exec bash "$root/scripts/with-display.sh" --steady-caret \
  "$root/build/wine/dpi-screenshots" bash "$0" "$out" "${dpis[@]}"

wine_run=$root/scripts/wine-run
preview=$root/build/windows/tests/win/passphrase_dialog_preview.exe
caption='ZEM Self Decrypting Archive - Enter Passphrase'

for dpi in "${dpis[@]}"; do
  # Wine reads the resolution when a process starts.
  "$wine_run" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
    >/dev/null 2>&1
  "$wine_run" "$preview" &
  preview_pid=$!
  trap 'kill $preview_pid 2>/dev/null || true' EXIT
  window=$(timeout 60 xdotool search --sync --name "^$caption\$" | head -n1)
  sleep 1
  xdotool windowfocus --sync "$window"
  xdotool type --delay 60 'wrong horse'
  xdotool key Return
  sleep 0.7
  xdotool key alt+y        # Hide Typing off
  xdotool key alt+p        # the prompt's mnemonic moves the focus to the passphrase field
  xdotool key Caps_Lock
  xdotool type --delay 40 'correct horse battery staple, then a long tail that wraps onto a second line'
  sleep 0.7
  import -window "$window" "$out/passphrase-dpi-$dpi.png"
  echo "screenshot: $out/passphrase-dpi-$dpi.png"
  xdotool key Caps_Lock
  xdotool key Escape
  wait $preview_pid || true
  trap - EXIT
done
"$wine_run" reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f >/dev/null 2>&1 || true
