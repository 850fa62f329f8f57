#!/usr/bin/env bash
# Shows the progress dialog under Xvfb, with the frame and caption drawn by Wine itself (no
# window manager), and saves a picture of it with a margin of the screen around it:
#   scripts/progress-dialog-screenshot.sh [OUTPUT_DIR]   (default: docs, the README's pictures)
# progress-dialog.png. Builds the Windows test build when its demo is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/docs}
mkdir -p "$out"
out=$(cd "$out" && pwd)
demo="$root/build/windows/tests/win/progress_dialog_demo.exe"
if [ -z "${ZEMQRA_WITH_DISPLAY:-}" ]; then
  [ -f "$demo" ] || bash "$root/scripts/build.sh" windows
  exec bash "$root/scripts/with-display.sh" "$root/build/wine/progress-dialog-screenshot" \
    bash "$0" "$out"
fi

screen=$(mktemp --suffix=.png)
trap 'rm -f "$screen"' EXIT
"$root/scripts/wine-run" "$demo" 8 &
demo_pid=$!
window=$(timeout 30 xdotool search --sync --name "Decoding Self Decrypting Archive..." | head -n1)
sleep 4  # half way: a few items shown, the bar moved
import -window root "$screen"
eval "$(xdotool getwindowgeometry --shell "$window")"
margin=12
convert "$screen" \
  -crop "$((WIDTH + 2 * margin))x$((HEIGHT + 2 * margin))+$((X - margin))+$((Y - margin))" +repage \
  "$out/progress-dialog.png"
wait "$demo_pid" || true
echo "screenshot: $out/progress-dialog.png"
