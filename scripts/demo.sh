#!/usr/bin/env bash
# The first thing to run. Sets the machine up, builds the qra tool (native) and the Windows
# program, makes a sample archive of real files of this machine with a passphrase it prints,
# and opens the archive with the program under Wine: on your display when DISPLAY is set,
# otherwise on a virtual one (Xvfb), where the passphrase is typed for you and a screenshot
# (docs/demo-passphrase-dialog.png) is taken. Either way the extracted files are compared with
# the originals.
#   scripts/demo.sh            DEMO_HEADLESS=1 scripts/demo.sh  (virtual display even so)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
demo=$root/build/demo
archive=$demo/archive/sample-files.qra.exe
screenshot=$root/docs/demo-passphrase-dialog.png
caption='ZEM Self Decrypting Archive - Enter Passphrase'

# Inside scripts/with-display.sh: opens the archive; on the virtual display types the
# passphrase as a user would and takes a picture.
if [ -n "${ZEMQRA_WITH_DISPLAY:-}" ]; then
  "$root/scripts/wine-run" "$archive" &
  run=$!
  if [ -n "${DEMO_PASSPHRASE:-}" ]; then
    dialog=$(timeout 60 xdotool search --sync --name "^$caption\$" | head -n1)
    sleep 0.5
    xdotool windowfocus --sync "$dialog"
    xdotool type --delay 30 "$DEMO_PASSPHRASE"
    import -window "$dialog" "$screenshot"
    xdotool key Return
  fi
  wait $run || true  # 1 after a cancelled run; the files are compared below either way
  exit 0
fi

bash "$root/scripts/setup.sh"
echo "== building the qra tool (build/native) and the Windows program (build/program)"
bash "$root/scripts/build.sh" native >/dev/null
bash "$root/scripts/build.sh" program >/dev/null
qra=$root/build/native/tools/qra/qra
for built in "$qra" "$root/build/program/shell/ZEMqra.exe" "$root/build/program/shell/ZEMqra-stop.exe"; do
  echo "   ${built#"$root"/}"
done

echo "== a sample archive of real files of this machine"
rm -rf "$demo/source" "$demo/archive" "$screenshot"
sample=$demo/source/sample-files
mkdir -p "$sample/programs" "$demo/archive"
cp -rL /usr/share/common-licenses "$sample/licenses"
for program in /bin/ls /bin/gzip /bin/tar "$qra"; do
  if [ -f "$program" ]; then cp -L "$program" "$sample/programs/"; fi
done
cp "$root/README.md" "$sample/"
# Fifteen random letters in three groups.
passphrase=$(od -An -N15 -tu1 /dev/urandom |
  awk '{ for (i = 1; i <= NF; i++) printf "%c", 97 + $i % 26 }' | sed 's/\(.....\)\(.....\)/\1-\2-/')
passphrase_file=$(mktemp)
trap 'rm -f "$passphrase_file"' EXIT
printf '%s\n' "$passphrase" >"$passphrase_file"
"$qra" create -o "$archive" --passphrase-file "$passphrase_file" "$sample"
rm -f "$passphrase_file"
echo "   archive:    ${archive#"$root"/} ($(du -h "$archive" | cut -f1), $(find "$sample" -type f | wc -l) files)"
echo "   passphrase: $passphrase"

wine_command="WINEPREFIX=$demo/wineprefix WINEARCH=win32 wine ${archive#"$root"/}"
if [ -n "${DISPLAY:-}" ] && [ "${DEMO_HEADLESS:-}" != 1 ]; then
  echo "== opening it with Wine on display $DISPLAY"
  echo "   Type the passphrase above and press OK: the files go beside the archive unless you"
  echo "   choose another folder. (A fresh Wine prefix is made first: a few seconds.)"
  bash "$root/scripts/with-display.sh" --user-display "$demo/wineprefix" bash "$0"
else
  echo "== no display: opening it on a virtual display, the passphrase typed by xdotool"
  DEMO_PASSPHRASE=$passphrase bash "$root/scripts/with-display.sh" "$demo/wineprefix" bash "$0"
  echo "   screenshot: ${screenshot#"$root"/}"
  echo "   On a machine with a display, open it yourself with: $wine_command"
fi

extracted=$demo/archive/sample-files
if [ ! -d "$extracted" ]; then
  echo "== nothing was extracted beside the archive (cancelled, or another folder chosen)"
elif diff -r "$sample" "$extracted" >/dev/null; then
  echo "== extracted ${extracted#"$root"/}: $(find "$extracted" -type f | wc -l) files, byte for byte the originals"
else
  echo "== extracted ${extracted#"$root"/}, but it differs from the originals:" >&2
  diff -rq "$sample" "$extracted" >&2 || true
  exit 1
fi
