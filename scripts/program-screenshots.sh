#!/usr/bin/env bash
# Pictures of a real run of the program under Xvfb, typed into with real keystrokes:
#   scripts/program-screenshots.sh [OUTPUT_DIR]      (default: docs, the README's pictures)
# passphrase-dialog.png (the passphrase being typed), extraction-progress.png (the progress
# dialog half way through a large archive) and name-collision.png (the Save-As dialog of a
# second run into the same folder). Needs the native and program builds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/docs}
mkdir -p "$out"
out=$(cd "$out" && pwd)

if [ -z "${ZEMQRA_WITH_DISPLAY:-}" ]; then
  [ -x "$root/build/native/tools/qra/qra" ] || bash "$root/scripts/build.sh" native
  [ -f "$root/build/program/shell/ZEMqra.exe" ] || bash "$root/scripts/build.sh" program
  exec bash "$root/scripts/with-display.sh" "$root/build/wine/program-screenshots" \
    bash "$0" "$out"
fi

wine_run=$root/scripts/wine-run
passphrase='correct horse battery'
# Inside the prefix, so that the dialogs show the kind of path a user sees: C:\Downloads\.
work=$WINEPREFIX/drive_c/Downloads

# Real files of this machine, and one large file so that the progress dialog stays a while.
source=$(mktemp -d)
trap 'rm -rf "$source"' EXIT
mkdir -p "$source/Documents" "$work"
cp -r /usr/share/common-licenses "$source/Documents/licenses"
head -c $((320 << 20)) /dev/urandom >"$source/Documents/video-recording.bin"
printf '%s\n' "$passphrase" >"$source/passphrase.txt"
chmod 600 "$source/passphrase.txt"
"$root/build/native/tools/qra/qra" create -o "$work/Documents.qra.exe" --level 0 \
  --iterations 1000 --passphrase-file "$source/passphrase.txt" "$source/Documents"

shot() {  # WINDOW NAME: the window, with the frame Wine draws
  import -window "$1" "$out/$2.png"
  echo "screenshot: $out/$2.png"
}

window_of() {  # CAPTION: waits for the window
  timeout 60 xdotool search --sync --name "^$1\$" | head -n1
}

type_passphrase() {
  local dialog
  dialog=$(window_of 'ZEM Self Decrypting Archive - Enter Passphrase')
  sleep 0.5
  xdotool windowfocus --sync "$dialog"
  xdotool type --delay 40 "$passphrase"
  echo "$dialog"
}

# First run: the passphrase dialog, then the progress dialog during the extraction.
"$wine_run" "$work/Documents.qra.exe" &
run=$!
dialog=$(type_passphrase)
sleep 0.3
shot "$dialog" passphrase-dialog
xdotool key Return
progress=$(window_of 'Decoding Self Decrypting Archive...')
sleep 1  # the extraction takes some three seconds under Wine: the bar about a third along
shot "$progress" extraction-progress
wait $run || true

# Second run into the same folder: the first file meets its copy from the first run.
"$wine_run" "$work/Documents.qra.exe" &
run=$!
type_passphrase >/dev/null
xdotool key Return
save_as=$(window_of 'Please select another filename')
sleep 0.7
shot "$save_as" name-collision
xdotool windowfocus --sync "$save_as"
xdotool key Escape
wait $run || true
