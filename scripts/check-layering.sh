#!/usr/bin/env bash
# Keeps the layers of the tree true. Fails (exit 1), printing FILE:LINE and the rule for each
# offence, when
#   - a file includes from a folder that its own folder may not use (the table below: every
#     folder uses only the folders beneath it and itself), or from a folder that has no rule;
#   - portable code names a Win32 header (windows.h and the other system headers of Windows,
#     the Windows C runtime's io.h too), or includes a file of the tree that is not portable;
#   - the POSIX side of the seams (posix/) names a Win32 header.
# Tests, fuzz targets and benchmarks stand above everything and may include anything.
#   scripts/check-layering.sh [ROOT]   (default: this checkout; ROOT is a git work tree)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}

# FOLDER: what its files may include. "name/" is a folder, anything else one file. Bottom first.
rules='
base:        base/
crypto:      base/ crypto/
path_text:   base/ path_text/
core:        base/ crypto/ path_text/ core/
win32:       base/ path_text/ core/ win32/
posix:       base/ path_text/ core/ posix/
secure_edit: base/ win32/ secure_edit/
dialog:      base/ crypto/ path_text/ core/ win32/ secure_edit/ resources/ dialog/
shell:       base/ path_text/ core/ win32/ resources/ shell/
driver:      base/ crypto/ path_text/ core/ win32/ secure_edit/ dialog/ shell/ resources/ driver/
writer:      base/ crypto/ core/ writer/
tools/qra:   base/ crypto/ path_text/ core/ writer/ secure_edit/ win32/ resources/ tools/qra/
resources:   resources/
program:     base/ crypto/ path_text/ core/ win32/ secure_edit/ dialog/ shell/ driver/ writer/ tools/qra/ resources/ program/
'
# core/ declares its seams (core/file_system.h, core/second_thread.h) and includes neither side of
# them: win32/ fills them in on Windows, posix/ everywhere else, and nothing else includes posix/.
# core/ names its failures in its own terms; the program's string table is the driver's business.
# shell/'s progress dialog stands below the driver, which shows it.

# program/ stands at the top and assembles the executables: its entry point hands the run to the
# driver (StartDecoding). Nothing includes from it.

# Code that builds on every system, natively too. Folders end in "/".
portable='
base/ crypto/ path_text/ core/ writer/ tools/qra/
resources/resource_ids.h resources/version.h
secure_edit/keyboard_charset.h secure_edit/keyboard_charset.cpp
secure_edit/secure_edit_layout.h secure_edit/secure_edit_layout.cpp
secure_edit/secure_edit_text.h secure_edit/secure_edit_text.cpp
secure_edit/utf16_to_utf8.h secure_edit/utf16_to_utf8.cpp
shell/current_item_lines.h shell/current_item_lines.cpp
'
# Portable folders whose files may call the system directly inside an `#ifdef _WIN32` branch:
# the qra tool and the writer run on both systems, and each file that calls the system keeps its
# Windows and POSIX forms side by side (the terminal, paths, links, error texts, code pages,
# random bytes), so the two forms change together and the native build compiles the other one;
# such a branch may also take the Win32 utilities of win32/.
# Everywhere else portable code names no Win32 header even in such a branch: the core's Windows
# side lives in win32/ behind the core's seams.
platform_branches='writer/ tools/qra/'

# Code for every system but Windows: not portable (it does not build on Windows, so portable code
# may not include it), and it names no Win32 header either, in no branch.
posix_only='posix/'

cd "$root"
git rev-parse --is-inside-work-tree >/dev/null 2>&1 ||
  { echo "check-layering: $root is not a git work tree" >&2; exit 2; }
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- \
  '*.c' '*.cpp' '*.h' '*.hpp' '*.inc' '*.rc' | grep -Ev '^(tests|fuzz|bench)/' |
  while IFS= read -r file; do [ -f "$file" ] && echo "$file"; done || true)  # not deleted ones
if [ "${#files[@]}" -eq 0 ]; then
  echo "check-layering: no product source files to check"
  exit 0
fi

awk -v rules="$rules" -v portable="$portable" \
    -v branches="$platform_branches" -v posix_only="$posix_only" '
function folder_of(path,    parts) {
    split(path, parts, "/")
    if (parts[1] == "tools" && parts[3] != "") return parts[1] "/" parts[2]
    if (parts[2] == "") return ""
    return parts[1]
}
function matches_any(path, list,    entries, n, i) {
    n = split(list, entries, /[ \t\n]+/)
    for (i = 1; i <= n; i++) {
        if (entries[i] == "") continue
        if ((entries[i] ~ /\/$/) ? index(path, entries[i]) == 1 : path == entries[i]) return 1
    }
    return 0
}
function win32_header(name,    base) {
    base = tolower(name)
    sub(/.*\//, "", base)
    return base ~ /^(win[a-z0-9_]*|ws2[a-z0-9_]*|commctrl|commdlg|cderr|shlobj|shlwapi|shellapi|shtypes|objbase|objidl|ole2|oleauto|unknwn|richedit|imm|mmsystem|tlhelp32|psapi|dbghelp|uxtheme|dwmapi|bcrypt|ntsecapi|lmcons|io|direct|process|conio)\.h$/
}
function branch_kind(expression) {
    gsub(/[ \t()]/, "", expression)
    sub(/\/\/.*/, "", expression)
    if (expression ~ /^(defined)?_WIN32$/) return "windows"
    if (expression ~ /^!(defined)?_WIN32$/) return "other-system"
    return "other"
}
function in_windows_branch(    i) {
    for (i = 1; i <= depth; i++) if (branch[i] == "windows") return 1
    return 0
}
function offence(message) {
    printf "%s:%d: %s\n", FILENAME, FNR, message
    failures++
}
BEGIN {
    n = split(rules, lines, "\n")
    for (i = 1; i <= n; i++) {
        if (lines[i] !~ /:/) continue
        name = lines[i]; sub(/:.*/, "", name)
        list = lines[i]; sub(/^[^:]*:[ \t]*/, "", list)
        allowed[name] = list
    }
}
FNR == 1 {
    depth = 0
    folder = folder_of(FILENAME)
    is_portable = matches_any(FILENAME, portable)
    may_branch = matches_any(FILENAME, branches)
    is_posix = matches_any(FILENAME, posix_only)
    if (!(folder in allowed)) {
        offence("folder " (folder == "" ? "(top)" : folder "/") " has no layering rule: give it one in scripts/check-layering.sh")
        nextfile
    }
}
/^[ \t]*#[ \t]*(if|ifdef|ifndef)[ \t]/ {
    line = $0; sub(/^[ \t]*#[ \t]*/, "", line)
    word = line; sub(/[ \t].*/, "", word)
    rest = line; sub(/^[a-z]+[ \t]+/, "", rest)
    kind = branch_kind(rest)
    if (word == "ifndef") kind = (kind == "windows") ? "other-system" : "other"
    branch[++depth] = kind
    next
}
/^[ \t]*#[ \t]*elif[ \t]/ {
    rest = $0; sub(/^[ \t]*#[ \t]*elif[ \t]+/, "", rest)
    if (depth > 0) branch[depth] = branch_kind(rest)
    next
}
/^[ \t]*#[ \t]*else/ {
    if (depth > 0 && branch[depth] == "windows") branch[depth] = "other-system"
    else if (depth > 0 && branch[depth] == "other-system") branch[depth] = "windows"
    next
}
/^[ \t]*#[ \t]*endif/ { if (depth > 0) depth--; next }
/^[ \t]*#[ \t]*include[ \t]*["<]/ {
    included = $0; sub(/^[ \t]*#[ \t]*include[ \t]*/, "", included)
    quoted = substr(included, 1, 1) == "\""
    name = substr(included, 2); sub(/[">].*/, "", name)
    if (name ~ /(^|\/)\.\.(\/|$)/) {
        offence("includes \"" name "\": name the file by its path from the top of the tree")
        next
    }
    if (win32_header(name) && !(quoted && index(name, "/"))) {
        if (is_portable && !(may_branch && in_windows_branch()))
            offence("<" name "> in portable code" (may_branch ? " outside an #ifdef _WIN32 branch" : "") ": " FILENAME " builds on every system" (may_branch ? "" : "; its Windows side belongs in win32/"))
        else if (is_posix)
            offence("<" name "> in POSIX code: " FILENAME " builds everywhere but Windows; its Windows side belongs in win32/")
        next
    }
    target = ""
    if (index(name, "/") == 0) {
        if (!quoted) next                            # a system header
        target = FILENAME; sub(/[^\/]*$/, "", target); target = target name  # beside the file
    } else {
        top = folder_of(name)
        if (top in allowed) target = name
        else if (quoted) { offence("includes \"" name "\", which is in no folder of the tree"); next }
        else next                                    # <sys/stat.h>, <gtest/gtest.h>
    }
    if (!matches_any(target, allowed[folder])) {
        offence("includes \"" target "\": " folder "/ may include only " allowed[folder])
        next
    }
    if (is_portable && !matches_any(target, portable) && !(may_branch && in_windows_branch()))
        offence("includes \"" target "\", which is not portable, from portable code")
}
END {
    if (failures > 0) {
        printf "check-layering: %d include(s) break the layering\n", failures > "/dev/stderr"
        exit 1
    }
    print "check-layering: every include keeps to its layer"
}' "${files[@]}"
