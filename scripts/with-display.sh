#!/usr/bin/env bash
# Runs a command with one Xvfb display and a fresh 32-bit Wine prefix, and tears both down
# afterwards, also when the command fails:
#   scripts/with-display.sh [--user-display] [--steady-caret] PREFIX_DIR COMMAND...
#   --user-display  when DISPLAY is set, the windows go there, framed by its window manager;
#                   without DISPLAY, as without the option
#   --steady-caret  the caret stays on for a minute, so that a picture shows where it stands
# COMMAND sees ZEMQRA_WITH_DISPLAY=1, DISPLAY and WINEPREFIX, and WINEDEBUG as the caller set it
# (-all when unset). A script that needs a display runs itself again through this one:
#   [ -n "${ZEMQRA_WITH_DISPLAY:-}" ] || exec bash scripts/with-display.sh PREFIX bash "$0" "$@"
set -euo pipefail
usage='usage: with-display.sh [--user-display] [--steady-caret] PREFIX_DIR COMMAND...'
user_display=0
steady_caret=0
while [ $# -gt 0 ]; do
  case "$1" in
    --user-display) user_display=1 ;;
    --steady-caret) steady_caret=1 ;;
    --*) echo "with-display: unknown option $1; $usage" >&2; exit 2 ;;
    *) break ;;
  esac
  shift
done
prefix_dir=${1:?$usage}
shift
[ $# -gt 0 ] || { echo "with-display: no command; $usage" >&2; exit 2; }
[ -n "${DISPLAY:-}" ] || user_display=0

mkdir -p "$(dirname "$prefix_dir")"
prefix_dir="$(cd "$(dirname "$prefix_dir")" && pwd)/$(basename "$prefix_dir")"  # Wine wants it absolute
# A caller's WINEDEBUG (say +seh,+relay for a failing test) is kept; Wine is quiet otherwise.
export WINEPREFIX="$prefix_dir" WINEARCH=win32 WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="mscoree,mshtml="
display_file=$(mktemp)
xvfb_pid=

# A tmpfs that an end-to-end case mounted into the prefix and could not unmount (it was killed)
# would keep the prefix from being removed.
unmount_case_disks() {
  [ -r /proc/self/mountinfo ] || return 0
  awk -v prefix="$WINEPREFIX/" 'index($5, prefix) == 1 { print $5 }' /proc/self/mountinfo |
    sort -r | while read -r disk; do umount -l "$disk" 2>/dev/null || true; done
}

cleanup() {
  wineserver -k 2>/dev/null || true
  unmount_case_disks
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -f "$display_file"
}
trap cleanup EXIT

# A wineserver left from an earlier display would send windows to a display that is gone.
wineserver -k 2>/dev/null || true

if [ $user_display = 0 ]; then
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
  [ -s "$display_file" ] || { echo "with-display: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$display_file")"
fi

unmount_case_disks
rm -rf "$WINEPREFIX"
# One persistent wineserver for the whole run, started before the prefix is made, so that
# Wine's services start once, away from the tests' output, and every test process starts fast.
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
if ! wineboot --init </dev/null >/dev/null 2>&1; then
  # Seen once under load: the first start of a prefix failed; a second one went through.
  echo "with-display: wineboot failed once; trying again" >&2
  wineboot --init </dev/null >/dev/null 2>&1
fi
# On Xvfb Wine draws the frames itself: windows look like Windows in screenshots, and hiding
# one does not wait for a window manager that plain Xvfb does not have.
if [ $user_display = 0 ]; then
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
fi
if [ $steady_caret = 1 ]; then
  wine reg add 'HKCU\Control Panel\Desktop' /v CursorBlinkRate /d 60000 /f </dev/null \
    >/dev/null 2>&1
fi

export ZEMQRA_WITH_DISPLAY=1
"$@"
