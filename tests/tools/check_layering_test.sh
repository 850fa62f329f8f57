#!/usr/bin/env bash
# scripts/check-layering.sh passes the tree as it is and fails, naming the file, the line and
# the rule, on each kind of include the layers forbid: in small trees of one file each, and in
# a copy of this tree with one bad include put in.
# Usage: check_layering_test.sh CHECK_LAYERING_SCRIPT SOURCE_ROOT
set -u
script=${1:?usage: check_layering_test.sh CHECK_LAYERING_SCRIPT SOURCE_ROOT}
source_root=${2:?usage: check_layering_test.sh CHECK_LAYERING_SCRIPT SOURCE_ROOT}
source "$(dirname "$0")/check_steps.sh"

# run_check TREE: the script's exit status in $status, what it printed in $output.
run_check() {
  output=$(bash "$script" "$1" 2>&1)
  status=$?
}
expect_pass() {
  run_check "$1"
  [ "$status" -eq 0 ] || { echo "  exit $status, expected 0:"; echo "$output" | sed 's/^/  /'; return 1; }
}
expect_failure() {  # expect_failure TREE TEXT: exit 1 and TEXT among the lines printed
  run_check "$1"
  if [ "$status" -ne 1 ] || ! grep -qF -- "$2" <<<"$output"; then
    echo "  exit $status, expected 1 with: $2"; echo "$output" | sed 's/^/  /'; return 1
  fi
}
# make_tree NAME FILE CONTENT: a git work tree holding FILE; prints its folder.
make_tree() {
  local dir="$work/$1"
  mkdir -p "$dir/$(dirname "$2")"
  printf '%b' "$3" >"$dir/$2"
  git -C "$dir" init -q
  echo "$dir"
}

# outcome | file | content | what the failure says ("" for a pass)
cases='
pass|core/run.cpp|#include "base/status_codes.h"\n#include "crypto/cast5.h"\n#include "core/run.h"\n|
fail|crypto/cast5.cpp|#include "base/byte_order.h"\n#include "core/archive_location.h"\n|crypto/cast5.cpp:2: includes "core/archive_location.h": crypto/ may include only base/ crypto/
fail|base/wipe.cpp|#include "crypto/sha1.h"\n|base/wipe.cpp:1: includes "crypto/sha1.h": base/ may include only base/
fail|core/run.cpp|#include "driver/locate_archive.h"\n|core/run.cpp:1: includes "driver/locate_archive.h"
fail|core/run.cpp|#include "resources/version.h"\n|core/run.cpp:1: includes "resources/version.h"
fail|core/run.cpp|#include "resources/resource_ids.h"\n|core/run.cpp:1: includes "resources/resource_ids.h"
fail|path_text/walk.cpp|#include "core/file_system.h"\n|path_text/walk.cpp:1:
fail|core/disk.cpp|#include <cstdio>\n  #  include <Windows.h>\n|core/disk.cpp:2: <Windows.h> in portable code
fail|core/disk.cpp|#ifdef _WIN32\n#include <windows.h>\n#endif\n|core/disk.cpp:2: <windows.h> in portable code
fail|crypto/random.cpp|#if defined(_WIN32)\n#include <wincrypt.h>\n#endif\n|crypto/random.cpp:2: <wincrypt.h> in portable code
fail|core/open.cpp|#include <io.h>\n|core/open.cpp:1: <io.h> in portable code
fail|secure_edit/secure_edit_text.cpp|#include <commctrl.h>\n|secure_edit/secure_edit_text.cpp:1: <commctrl.h> in portable code
pass|secure_edit/secure_edit.cpp|#include <windows.h>\n#include <richedit.h>\n#include "secure_edit/secure_edit_text.h"\n|
fail|secure_edit/utf16_to_utf8.cpp|#include "secure_edit/secure_edit.h"\n|secure_edit/utf16_to_utf8.cpp:1: includes "secure_edit/secure_edit.h", which is not portable
fail|tools/qra/main.cpp|#include "secure_edit/unicode_layer.h"\n|tools/qra/main.cpp:1: includes "secure_edit/unicode_layer.h", which is not portable
pass|tools/qra/paths.cpp|#ifdef _WIN32\n#include <windows.h>\n#else\n#include <unistd.h>\n#endif\n|
pass|tools/qra/paths.cpp|#ifndef _WIN32\n#include <unistd.h>\n#else\n#if 1\n#include <io.h>\n#endif\n#include <windows.h>\n#endif\n|
fail|tools/qra/paths.cpp|#ifndef _WIN32\n#include <windows.h>\n#endif\n|tools/qra/paths.cpp:2: <windows.h> in portable code outside an #ifdef _WIN32 branch
fail|tools/qra/paths.cpp|#ifdef _WIN32\n#else\n#include <shlobj.h>\n#endif\n|tools/qra/paths.cpp:3: <shlobj.h> in portable code outside
fail|writer/random.cpp|#ifdef _WIN32\n#endif\n#include <windows.h>\n|writer/random.cpp:3: <windows.h> in portable code outside
pass|program/win_main.cpp|#include <windows.h>\n#include "driver/decoding_driver.h"\n#include "shell/centre_window.h"\n#include "program/hidden_window.h"\n|
fail|shell/win_main.cpp|#include "driver/decoding_driver.h"\n|shell/win_main.cpp:1: includes "driver/decoding_driver.h": shell/ may include only
fail|driver/decoding_driver.cpp|#include "program/hidden_window.h"\n|driver/decoding_driver.cpp:1: includes "program/hidden_window.h": driver/ may include only
fail|shell/progress_dialog.cpp|#include "driver/decoding_driver.h"\n|shell/progress_dialog.cpp:1: includes "driver/decoding_driver.h": shell/ may include only
fail|dialog/passphrase_dialog.cpp|#include "driver/decoding_driver.h"\n|dialog/passphrase_dialog.cpp:1:
fail|win32/file_system_win32.cpp|#include "dialog/passphrase_dialog.h"\n|win32/file_system_win32.cpp:1:
pass|posix/disk.cpp|#include <sys/stat.h>\n#include "base/status_codes.h"\n#include "path_text/walk.h"\n#include "core/file_system.h"\n#include "posix/native_path.h"\n|
fail|posix/disk.cpp|#include <unistd.h>\n#include <windows.h>\n|posix/disk.cpp:2: <windows.h> in POSIX code
fail|posix/disk.cpp|#ifdef _WIN32\n#include <io.h>\n#endif\n|posix/disk.cpp:2: <io.h> in POSIX code
fail|posix/disk.cpp|#include "win32/scoped_win.h"\n|posix/disk.cpp:1: includes "win32/scoped_win.h": posix/ may include only
fail|posix/disk.cpp|#include "writer/archive_writer.h"\n|posix/disk.cpp:1: includes "writer/archive_writer.h": posix/ may include only
fail|core/run.cpp|#include "posix/native_path.h"\n|core/run.cpp:1: includes "posix/native_path.h": core/ may include only
fail|win32/file_system_win32.cpp|#include "posix/native_path.h"\n|win32/file_system_win32.cpp:1: includes "posix/native_path.h": win32/ may include only
fail|tools/qra/paths.cpp|#ifndef _WIN32\n#include "posix/native_path.h"\n#endif\n|tools/qra/paths.cpp:2: includes "posix/native_path.h": tools/qra/ may include only
pass|tests/core/disk_test.cpp|#include "posix/native_path.h"\n|
pass|driver/decoding_driver.cpp|#include "shell/progress_dialog.h"\n#include "dialog/passphrase_dialog.h"\n#include "win32/module_instance.h"\n|
fail|core/run.cpp|#include "../driver/decoding_driver.h"\n|core/run.cpp:1: includes "../driver/decoding_driver.h": name the file by its path from the top
fail|core/run.cpp|#include "gadgets/tool.h"\n|core/run.cpp:1: includes "gadgets/tool.h", which is in no folder of the tree
fail|gadgets/tool.cpp|#include <windows.h>\n|folder gadgets/ has no layering rule
pass|resources/zemqra.rc|#include <windows.h>\n#include "resource_ids.h"\n|
pass|tests/core/run_test.cpp|#include <windows.h>\n#include "driver/decoding_driver.h"\n|
'
number=0
while IFS='|' read -r outcome file content message; do
  [ -n "$outcome" ] || continue
  number=$((number + 1))
  dir=$(make_tree "case$number" "$file" "$content")
  if [ "$outcome" = pass ]; then
    check "case $number: $file passes" expect_pass "$dir"
  else
    check "case $number: $file fails with: $message" expect_failure "$dir" "$message"
  fi
done <<<"$cases"

# The tree as it is passes; a copy of it with one bad include does not.
check "the tree as it is passes" expect_pass "$source_root"
copy="$work/copy"
mkdir -p "$copy"
(cd "$source_root" && git ls-files --cached --others --exclude-standard -z -- \
    '*.c' '*.cpp' '*.h' '*.hpp' '*.inc' '*.rc' |
  xargs -0 cp --parents -t "$copy" 2>/dev/null)
git -C "$copy" init -q
check "the copy passes before the bad include" expect_pass "$copy"
line=$(($(wc -l <"$copy/core/extraction_run.cpp") + 1))
echo '#include "shell/progress_dialog.h"' >>"$copy/core/extraction_run.cpp"
check "an upward include in a copy of the tree fails" \
  expect_failure "$copy" "core/extraction_run.cpp:$line: includes \"shell/progress_dialog.h\": core/ may include only"
line=$(($(wc -l <"$copy/posix/file_system_posix.cpp") + 1))
echo '#include <windows.h>' >>"$copy/posix/file_system_posix.cpp"
check "a Win32 header in the copy's POSIX disk table fails" \
  expect_failure "$copy" "posix/file_system_posix.cpp:$line: <windows.h> in POSIX code"
finish
