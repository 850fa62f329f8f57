#!/usr/bin/env bash
# Shows the progress dialog under Xvfb, with the frame and caption drawn by Wine itself (no
# window manager), and saves a picture of the screen and one cut to the dialog:
#   scripts/progress-dialog-screenshot.sh [OUTPUT_DIR]   (default build/screenshot)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/screenshot}
mkdir -p "$out"
out=$(cd "$out" && pwd)
demo="$root/build/windows/tests/win/progress_dialog_demo.exe"
[ -f "$demo" ] || bash "$root/scripts/build.sh" windows

bash "$root/scripts/with-display.sh" "$root/build/screenshot/wineprefix" bash -c '
  set -euo pipefail
  demo=$1 out=$2
  wine reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /d N /f >/dev/null 2>&1
  wine "$demo" 8 &
  demo_pid=$!
  window=$(timeout 30 xdotool search --sync --name "Decoding Self Decrypting Archive..." | head -n1)
  sleep 4  # half way: a few items shown, the bar moved
  import -window root "$out/progress-screen.png"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  margin=12
  convert "$out/progress-screen.png" \
    -crop "$((WIDTH + 2 * margin))x$((HEIGHT + 2 * margin))+$((X - margin))+$((Y - margin))" +repage \
    "$out/progress-dialog.png"
  wait "$demo_pid" || true
' screenshot "$demo" "$out"
echo "screenshots: $out/progress-screen.png $out/progress-dialog.png"
