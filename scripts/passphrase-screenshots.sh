#!/usr/bin/env bash
# Screenshots of the passphrase dialog under Xvfb, with captions and frames drawn by Wine:
#   scripts/passphrase-screenshots.sh [OUTPUT_DIR]      (default: docs, the README's pictures)
# passphrase-{opening,wrong-passphrase,caps-lock,typing-shown,paste-refused,japanese}.png (the
# last in Wine's Japanese locale, whose wider font the dialog widens for). Needs the Windows
# build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/docs}
mkdir -p "$out"
out=$(cd "$out" && pwd)
[ -n "${ZEMQRA_WITH_DISPLAY:-}" ] || exec bash "$root/scripts/with-display.sh" --steady-caret \
  "$root/build/wine/passphrase-screenshots" bash "$0" "$out"

wine_run=$root/scripts/wine-run
preview=$root/build/windows/tests/win/passphrase_dialog_preview.exe
caption='ZEM Self Decrypting Archive - Enter Passphrase'

"$wine_run" "$preview" &
preview_pid=$!
trap 'kill $preview_pid 2>/dev/null || true' EXIT

window=$(timeout 60 xdotool search --sync --name "^$caption\$" | head -n1)
sleep 1
xdotool windowfocus --sync "$window"

shot() {  # NAME: the dialog window, frame included
  sleep 0.7
  import -window "$window" "$out/passphrase-$1.png"
  echo "screenshot: $out/passphrase-$1.png"
}

shot opening
xdotool type --delay 60 'wrong horse'
xdotool key Return
shot wrong-passphrase
xdotool key Caps_Lock
xdotool type --delay 60 'ABC'
shot caps-lock
xdotool key Caps_Lock
xdotool key BackSpace BackSpace BackSpace
xdotool key alt+y        # Hide Typing off
xdotool key alt+p        # the prompt's mnemonic moves the focus to the passphrase field
xdotool type --delay 60 'correct horse'
shot typing-shown
xdotool key ctrl+v       # refused, and the dialog says so
shot paste-refused
xdotool key Return
wait $preview_pid || true
trap - EXIT

LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 "$wine_run" "$preview" &
preview_pid=$!
trap 'kill $preview_pid 2>/dev/null || true' EXIT
window=$(timeout 60 xdotool search --sync --name "^$caption\$" | head -n1)
sleep 1
xdotool windowfocus --sync "$window"
shot japanese
xdotool key Escape
wait $preview_pid || true
trap - EXIT
