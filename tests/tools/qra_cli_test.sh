#!/usr/bin/env bash
# The qra tool end to end: create, list, test and extract real trees in both layouts; a wrong
# passphrase, a damaged archive and refused names leave nothing behind.
# Usage: qra_cli_test.sh QRA MAKE_STUB_IMAGE ARCHIVE_OF_NAMES   (the second writes a stand-in
# for the program, the third an archive of names qra create refuses)
set -u
usage='usage: qra_cli_test.sh QRA MAKE_STUB_IMAGE ARCHIVE_OF_NAMES'
qra=$(realpath "${1:?$usage}")
make_stub=$(realpath "${2:?$usage}")
archive_of_names=$(realpath "${3:?$usage}")
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$(dirname "$0")/check_steps.sh"
source "$(dirname "$0")/qra_option_table.sh"
# A full disk's tmpfs, if one was mounted, goes before the folder does.
trap 'umount "$work/full" 2>/dev/null; rm -rf "$work"' EXIT
status_of() { "$@" >/dev/null 2>&1; echo $?; }
empty_dir() { [ -d "$1" ] && [ -z "$(ls -A "$1")" ]; }

cd "$work"
# A tree of real files from this machine: text, binaries, empty files and folders, nesting.
mkdir -p tree/docs tree/bin tree/empty/nested tree/deep/a/b/c
cp /usr/share/common-licenses/GPL-3 /usr/share/common-licenses/Apache-2.0 tree/docs/
cp /bin/ls /bin/cat tree/bin/
: > tree/zero-length
printf 'caf\xc3\xa9 \xe2\x82\xac\n' > "tree/caf$(printf '\xc3\xa9').txt"
head -c 300000 /dev/urandom > tree/deep/a/b/c/random.bin
printf 'correct horse \xf0\x9f\x90\xb4\n' > pass
printf 'wrong\n' > wrong
chmod 600 pass wrong
"$make_stub" stub.exe

check "create self-contained" "$qra" create -o self.qra.exe --stub stub.exe --iterations 500 --passphrase-file pass tree
check "create decoder" "$qra" create -o pair --decoder --stub stub.exe --iterations 500 --passphrase-file pass tree
check "decoder pair exists" test -f pair.decoder.qra.exe -a -f pair.qra.exe

for archive in self.qra.exe pair.decoder.qra.exe; do
  check "$archive: test" "$qra" test --passphrase-file pass "$archive"
  check "$archive: list names every item" \
    bash -c "'$qra' list --passphrase-file pass '$archive' | grep -qx 'tree/deep/a/b/c/random.bin'"
  rm -rf out && mkdir out
  check "$archive: extract" "$qra" extract -C out --passphrase-file pass "$archive"
  check "$archive: identical tree" diff -rq tree out/tree
  check "$archive: empty folder kept" test -d out/tree/empty/nested

  rm -rf out && mkdir out
  check "$archive: wrong passphrase exits 3" test "$(status_of "$qra" extract -C out --passphrase-file wrong "$archive")" = 3
  check "$archive: wrong passphrase creates nothing" empty_dir out
done

# The passphrase can come through a descriptor too.
rm -rf out && mkdir out
check "passphrase from a descriptor" bash -c "'$qra' extract -C out --passphrase-fd 3 self.qra.exe 3<pass"
check "descriptor run extracted" diff -rq tree out/tree

# A damaged archive: a flipped byte in the data, and a cut-short data region.
python3 - <<'PY'
data = bytearray(open('self.qra.exe', 'rb').read())
flipped = bytearray(data); flipped[len(data) // 2] ^= 0x40
open('flipped.qra.exe', 'wb').write(flipped)
open('cut.qra.exe', 'wb').write(data[: len(data) // 3] + data[-44:])
PY
for damaged in flipped.qra.exe cut.qra.exe; do
  rm -rf out && mkdir out
  check "$damaged exits 1" test "$(status_of "$qra" extract -C out --passphrase-file pass "$damaged")" = 1
  check "$damaged leaves nothing" empty_dir out
  check "$damaged fails its test" test "$(status_of "$qra" test --passphrase-file pass "$damaged")" = 1
done

# Existing files: refused without --overwrite; with it, put back when the run fails later.
rm -rf out && mkdir -p out/tree/docs && echo mine > out/tree/docs/GPL-3
check "existing file refused" test "$(status_of "$qra" extract -C out --passphrase-file pass self.qra.exe)" = 1
check "existing file untouched" test "$(cat out/tree/docs/GPL-3)" = mine
check "refused run leaves only what was there" test "$(find out | wc -l)" = 4
check "overwrite after a failure puts the file back" \
  test "$(status_of "$qra" extract -C out --overwrite --passphrase-file pass flipped.qra.exe)" = 1
check "the user's file is back" test "$(cat out/tree/docs/GPL-3)" = mine
check "no moved-aside copy left" test "$(find out | wc -l)" = 4
check "overwrite succeeds" "$qra" extract -C out --overwrite --passphrase-file pass self.qra.exe
check "overwritten tree identical" diff -rq tree out/tree
check "no moved-aside copy after success" test -z "$(find out -name '~ZEMqra*')"

# Names that would leave the output folder are refused before anything is written.
for bad in 'a:b' '...' '.. ' 'x:Zone.Identifier'; do
  rm -rf badtree && mkdir badtree && : > "badtree/$bad"
  check "name '$bad' refused" test "$(status_of "$qra" create -o bad.qra.exe --stub stub.exe --passphrase-file pass badtree)" = 1
  check "nothing written for '$bad'" test ! -e bad.qra.exe
done
# A folder named after a device cannot be made on Windows, where the whole run would fail.
rm -rf badtree && mkdir -p badtree/con && : > badtree/con/x.c
check "folder 'con' refused" test "$(status_of "$qra" create -o bad.qra.exe --stub stub.exe --passphrase-file pass badtree)" = 1
check "nothing written for folder 'con'" test ! -e bad.qra.exe

# Device names are Windows' rule, not the archive's: they go in with a warning (the Windows
# program asks for another name), and here they are files like any other.
rm -rf devices && mkdir devices
for name in CON nul.txt COM1.tar.gz lpt1.log aux.c con.h 'CLOCK$' COM0 "COM$(printf '\xc2\xb9')"; do
  printf '%s\n' "$name" > "devices/$name"
done
check "device names go into an archive" "$qra" create -o devices.qra.exe --stub stub.exe --passphrase-file pass devices 2>warnings
check "with a warning for each" test "$(grep -c 'names a device on Windows' warnings)" = 9
rm -rf out && mkdir out
check "device names extract" "$qra" extract -C out --passphrase-file pass devices.qra.exe
check "as the files they are here" diff -r devices out/devices

# One pass finds every entry that cannot be stored, names each, and writes nothing; links to
# files and folders are followed and stored as what they point to.
rm -rf odd real && mkdir -p odd/sub real/inner && echo real > real/r.txt && echo inner > real/inner/i.txt
echo good > odd/good.txt
for bad in 'a?b.txt' 'x<y' 'gt>' 'pipe|d' 'q"uote' 'star*' "ctl$(printf '\001')x" 'dot.' 'space ' 'READ.ME' 'Read.me' "$(printf '\xc3\x89t\xc3\xa9')" "$(printf '\xc3\xa9t\xc3\xa9')"; do
  : > "odd/$bad"
done
ln -s nowhere odd/dangling
ln -s /dev/null odd/devlink
mkfifo odd/fifo
python3 -c "import socket; socket.socket(socket.AF_UNIX).bind('odd/sock')"
ln -s . odd/loop
ln -s .. odd/sub/up
ln -s ../real odd/linked
ln -s ../real/r.txt odd/filelink
"$qra" create -o odd.qra.exe --stub stub.exe --iterations 5 --passphrase-file pass odd 2>stderr.txt
check "odd entries: exit 1" test $? = 1
check "odd entries: no archive" test ! -e odd.qra.exe -a -z "$(ls | grep 'odd.qra.exe.*partial')"
while IFS='@' read -r name reason; do
  check "odd entries: '$name' named ($reason)" bash -c "grep -F -- \"'\$1': \" stderr.txt | grep -qF -- \"\$2\"" _ "$name" "$reason"
done <<TABLE
odd/a?b.txt@Windows refuses the character '?'
odd/x<y@Windows refuses the character '<'
odd/gt>@Windows refuses the character '>'
odd/pipe|d@Windows refuses the character '|'
odd/q"uote@Windows refuses the character '"'
odd/star*@Windows refuses the character '*'
odd/ctl\x01x@Windows refuses control characters
odd/dot.@a trailing dot or space
odd/space @a trailing dot or space
odd/Read.me@differs from 'odd/READ.ME' only in case
odd/$(printf '\xc3\xa9t\xc3\xa9')@differs from 'odd/$(printf '\xc3\x89t\xc3\xa9')' only in case
odd/dangling@a link to 'nowhere', which is not there
odd/devlink@it is a device
odd/fifo@it is a FIFO
odd/sock@it is a socket
odd/loop@a loop
odd/sub/up@a loop
TABLE
check "odd entries: the count" grep -q '^qra: 17 entries cannot be stored; nothing is written' stderr.txt
check "odd entries: nothing else refused" test "$(grep -c "^qra: '" stderr.txt)" = 17
"$qra" create -o odd.qra.exe --skip-unstorable --stub stub.exe --iterations 5 --passphrase-file pass odd 2>stderr.txt
check "--skip-unstorable: exit 1" test $? = 1
check "--skip-unstorable: each skipped entry named" test "$(grep -c "^qra: skipped '" stderr.txt)" = 17
rm -rf out && mkdir out
check "--skip-unstorable: the rest is archived" "$qra" extract -C out --passphrase-file pass odd.qra.exe
check "--skip-unstorable: exactly the storable entries" test "$(cd out && find . | LC_ALL=C sort | tr '\n' ' ')" = \
  ". ./odd ./odd/READ.ME ./odd/filelink ./odd/good.txt ./odd/linked ./odd/linked/inner ./odd/linked/inner/i.txt ./odd/linked/r.txt ./odd/sub ./odd/$(printf '\xc3\x89t\xc3\xa9') "
check "a folder link is stored as the folder" diff -r real out/odd/linked
check "a file link is stored as the file" cmp real/r.txt out/odd/filelink
check "two paths of one name are refused" \
  test "$(status_of "$qra" create -o twice.qra.exe --stub stub.exe --passphrase-file pass real ./real/)" = 1
# An unreadable file and folder, and an unreadable archive: as a user without the rights (as
# root, the run drops to nobody, for whom nothing here is readable unless made so).
as_user=()
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  chmod 755 "$work"
fi
if [ "$(id -u)" != 0 ] || [ ${#as_user[@]} -gt 0 ]; then
  rm -rf locked unreadable-run && mkdir -p locked/closed unreadable-run && echo x > locked/secret
  echo open > locked/open.txt && chmod 644 locked/open.txt && chmod 755 locked
  cp pass unreadable-run/pass && cp stub.exe self.qra.exe unreadable-run/
  chmod 000 locked/secret locked/closed
  [ ${#as_user[@]} -gt 0 ] && chown -R nobody unreadable-run
  chmod 000 unreadable-run/self.qra.exe
  "${as_user[@]}" "$qra" create -o unreadable-run/locked.qra.exe --stub unreadable-run/stub.exe \
    --iterations 5 --passphrase-file unreadable-run/pass locked 2>stderr.txt
  check "unreadable file and folder: exit 1" test $? = 1
  check "unreadable file: named with the reason" grep -qF "'locked/secret': cannot read it: Permission denied" stderr.txt
  check "unreadable folder: named with the reason" grep -qF "'locked/closed': cannot list the folder: " stderr.txt
  check "unreadable file and folder: no archive" test -z "$(ls unreadable-run | grep locked)"
  "${as_user[@]}" "$qra" test --passphrase-file unreadable-run/pass unreadable-run/self.qra.exe 2>stderr.txt
  check "unreadable archive: exit 1" test $? = 1
  check "unreadable archive: named with the reason" \
    grep -qF "cannot open the archive 'unreadable-run/self.qra.exe': Permission denied" stderr.txt
  chmod 755 locked/closed
fi

# The name checks run on the text a name becomes in the code page it is read in. Stored bytes
# written in code page 437 that code page 500 (EBCDIC) reads as "../escaped.txt":
rm -rf cp && mkdir -p cp/ebcdic cp/lone
printf 'escaped\n' > "cp/ebcdic/KKa$(printf '\xc3\xa0\xc3\xb3\xc3\xa2\xc3\xbc\xc3\xb9\xc3\xa0\xc3\xa4')K$(printf '\xc3\xba\xc2\xba\xc3\xba')"
check "code page 437 archive" "$qra" create -o ebcdic.qra.exe --codepage 437 --stub stub.exe --passphrase-file pass cp/ebcdic/*
rm -rf nest && mkdir -p nest/out
check "read as code page 500 it is refused" test "$(status_of "$qra" extract -C nest/out --codepage 500 --passphrase-file pass ebcdic.qra.exe)" = 1
check "nothing beside the output folder" test "$(find nest | wc -l)" = 2
check "and its test fails" test "$(status_of "$qra" test --codepage 500 --passphrase-file pass ebcdic.qra.exe)" = 1
# ".." and a lone lead byte of code page 932 (0x83, "â" in code page 437).
: > "cp/lone/..$(printf '\xc3\xa2')"
check "lone lead byte archive" "$qra" create -o lone.qra.exe --codepage 437 --stub stub.exe --passphrase-file pass "cp/lone/..$(printf '\xc3\xa2')"
check "lone lead byte refused in code page 932" test "$(status_of "$qra" extract -C nest/out --codepage 932 --passphrase-file pass lone.qra.exe)" = 1
check "nothing beside the output folder after it" test "$(find nest | wc -l)" = 2

# Valid names of double-byte code pages extract unchanged, trail bytes 0x5C ('\\') included
# (ソ能表, 乗, 許功蓋; ソCON is no device, its "CON" follows a trail byte), and a name of
# 255 bytes in code page 932, at the limit of a Windows path below "out\".
so=$(printf '\xe3\x82\xbd') hyo=$(printf '\xe8\xa1\xa8')
rm -rf j && mkdir -p "j/$(printf "$hyo%.0s" $(seq 80))"
printf 'so\n' > "j/${so}$(printf '\xe8\x83\xbd')${hyo}.txt"
printf 'con\n' > "j/${so}CON.txt"
printf 'long\n' > "j/$(printf "$hyo%.0s" $(seq 80))/$(printf "$so%.0s" $(seq 44)).txt"
mkdir -p zh tw ko
printf 'gbk\n' > "zh/$(printf '\xe4\xb9\x97').txt"
printf 'big5\n' > "tw/$(printf '\xe8\xa8\xb1\xe5\x8a\x9f\xe8\x93\x8b').txt"
printf 'uhc\n' > "ko/$(printf '\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4').txt"
for tree_cp in j:932 zh:936 tw:950 ko:949; do
  tree=${tree_cp%%:*} codepage=${tree_cp##*:}
  check "$tree: code page $codepage archive" "$qra" create -o "$tree.qra.exe" --codepage "$codepage" --stub stub.exe --passphrase-file pass "$tree"
  rm -rf out && mkdir out
  check "$tree: extracts in code page $codepage" "$qra" extract -C out --codepage "$codepage" --passphrase-file pass "$tree.qra.exe"
  check "$tree: names unchanged" diff -r "$tree" "out/$tree"
done
long_folder=$(printf 'd%.0s' $(seq 200))
rm -rf badtree && mkdir -p "badtree/$long_folder" && : > "badtree/$long_folder/$(printf 'x%.0s' $(seq 60))"
check "over-long name refused" test "$(status_of "$qra" create -o bad.qra.exe --stub stub.exe --passphrase-file pass badtree)" = 1
rm -rf cyr && mkdir cyr && : > "cyr/$(printf '\xd0\x96')"
check "name outside code page 1252 refused" test "$(status_of "$qra" create -o bad.qra.exe --stub stub.exe --passphrase-file pass cyr)" = 1
check "the same name fits code page 1251" "$qra" create -o cyr.qra.exe --codepage 1251 --stub stub.exe --passphrase-file pass cyr

# The Windows field takes 255 code units.
python3 -c "print('x' * 256)" > long
check "over-long passphrase refused" test "$(status_of "$qra" create -o long.qra.exe --stub stub.exe --passphrase-file long tree)" = 1
check "usage error exits 2" test "$(status_of "$qra" extract)" = 2
# No rounds would make the key the hash of the salt alone, which the trailer holds.
check "--iterations 0 refused" test "$(status_of "$qra" create -o zero.qra.exe --stub stub.exe --iterations 0 --passphrase-file pass tree)" = 2
check "nothing written for --iterations 0" test ! -e zero.qra.exe
check "--iterations 1 accepted" "$qra" create -o one.qra.exe --stub stub.exe --iterations 1 --passphrase-file pass tree
check "a passphrase on the command line is refused" test "$(status_of "$qra" test --passphrase secret self.qra.exe)" = 2
check "not an archive" test "$(status_of "$qra" test --passphrase-file pass stub.exe)" = 1

# list names every item, folders ending with '/' as in tar -t; list -l adds sizes and ends with
# totals.
"$qra" list --passphrase-file pass self.qra.exe > names.txt
(cd . && find tree \( -type d -printf '%p/\n' \) -o -print | sort) > expected-names.txt
check "list names every item, folders with '/'" diff <(sort names.txt) expected-names.txt
for option in -l -v; do
  "$qra" list "$option" --passphrase-file pass pair.decoder.qra.exe > long.txt
  check "list $option: a file's size" \
    grep -qE "^ *$(stat -c %s tree/docs/GPL-3)  tree/docs/GPL-3\$" long.txt
  check "list $option: an empty file's size" grep -qE '^ *0  tree/zero-length$' long.txt
  check "list $option: a folder marked" grep -qE '^ *-  tree/empty/nested/$' long.txt
  files=$(find tree -type f | wc -l); folders=$(find tree -type d | wc -l)
  bytes=$(find tree -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
  check "list $option: totals of files, folders and bytes" \
    test "$(tail -n 1 long.txt | tr -s ' ')" = " $bytes $files files, $folders folders"
done
"$qra" list -l --passphrase-file pass flipped.qra.exe > long.txt 2>/dev/null
check "list -l of a damaged archive shows no totals" bash -c "! grep -q ' folders\$' long.txt"
check "-l is for list only" test "$(status_of "$qra" extract -l --passphrase-file pass self.qra.exe)" = 2

# -C DIR: a missing folder is made, parents included; a failed run removes what it made.
rm -rf made kept && mkdir kept
check "extract into a missing folder" "$qra" extract -C made/deeper/out --passphrase-file pass self.qra.exe
check "the missing folder was made and filled" diff -rq tree made/deeper/out/tree
check "a failed run removes the folders it made" \
  test "$(status_of "$qra" extract -C kept/new/deeper --passphrase-file pass flipped.qra.exe)" = 1
check "the folder that was there stays, empty" empty_dir kept
check "a wrong passphrase makes no folder" \
  test "$(status_of "$qra" extract -C kept/new --passphrase-file wrong self.qra.exe)" = 3
check "nothing made for a wrong passphrase" empty_dir kept
: > plainfile
check "a file in the way of -C is refused" \
  bash -c "'$qra' extract -C plainfile/out --passphrase-file pass self.qra.exe 2>&1 | grep -q \"'plainfile' is not a folder\""
check "a folder name the system refuses says why" \
  bash -c "'$qra' extract -C kept/$(printf 'n%.0s' $(seq 300)) --passphrase-file pass self.qra.exe 2>&1 | grep -q 'File name too long'"
check "nothing made for a refused folder name" empty_dir kept
if [ "$(id -u)" != 0 ]; then
  mkdir locked && chmod 555 locked
  check "a folder that cannot be made says why" \
    bash -c "'$qra' extract -C locked/out --passphrase-file pass self.qra.exe 2>&1 | grep -q 'Permission denied'"
  chmod 755 locked
fi

# Installed, qra finds its stub from its own place: PREFIX/bin/qra uses PREFIX/share/zemqra.
mkdir -p prefix/bin prefix/share/zemqra elsewhere
cp "$qra" prefix/bin/qra
"$make_stub" prefix/share/zemqra/ZEMqra.exe && printf 'the installed stub' >> prefix/share/zemqra/ZEMqra.exe
check "installed qra makes an archive without --stub" \
  bash -c "cd elsewhere && ../prefix/bin/qra create -o inst.qra.exe --iterations 5 --passphrase-file ../pass ../tree"
check "the archive starts with the installed stub" \
  cmp -n "$(stat -c %s prefix/share/zemqra/ZEMqra.exe)" prefix/share/zemqra/ZEMqra.exe elsewhere/inst.qra.exe
check "the installed qra's archive opens" "$qra" test --passphrase-file pass elsewhere/inst.qra.exe
check "a missing --stub is named" \
  bash -c "'$qra' create -o x.qra.exe --stub nosuch.exe --passphrase-file pass tree 2>&1 | grep -q \"'nosuch.exe'\""

# On a terminal (a pty through script(1)): a progress line redrawn in place, erased before a
# message, and a summary after success; nothing of it with -q or when stderr is not a terminal.
mkdir -p bigtree/inner && head -c 20000000 /dev/urandom > bigtree/inner/big.bin && : > bigtree/empty
check "create a large archive" "$qra" create -o big.qra.exe --stub stub.exe --level 0 --iterations 5 --passphrase-file pass bigtree
python3 -c "
d = bytearray(open('big.qra.exe', 'rb').read()); d[len(d) // 2] ^= 1; open('bigbad.qra.exe', 'wb').write(d)"
on_terminal() { script -q -e -c "$*" /dev/null > terminal.txt; }
rm -rf out
on_terminal "'$qra' extract -C out --passphrase-file pass big.qra.exe"
check "terminal: extracted" diff -rq bigtree out/bigtree
check "terminal: progress shows bytes done of the total" grep -aqE '[0-9.]+ [KM]?i?B of 19\.1 MiB' terminal.txt
check "terminal: the progress line is erased in place" grep -aqP '\r +\rqra: ' terminal.txt
check "terminal: a summary of files, folders, bytes and seconds" \
  grep -aqE '^qra: 2 files, 2 folders, 19\.1 MiB \(20000000 bytes\) in [0-9.]+ s' <(tr '\r' '\n' < terminal.txt)
on_terminal "'$qra' create -o term.qra.exe --stub stub.exe --level 1 -j 2 --iterations 5 --passphrase-file pass bigtree"
check "terminal, create: the archive is made" "$qra" test --passphrase-file pass term.qra.exe
check "terminal, create: the line is erased in place" grep -aqP '\r +\rqra: ' terminal.txt
check "terminal, create: a summary of files, folders, bytes, seconds and the archive's size" \
  grep -aqE '^qra: 2 files, 2 folders, 19\.1 MiB \(20000000 bytes\) in [0-9.]+ s, archive 19\.[0-9] MiB' <(tr '\r' '\n' < terminal.txt)
on_terminal "'$qra' create -q -o term.qra.exe --stub stub.exe --level 1 --iterations 5 --passphrase-file pass bigtree"
check "terminal, create -q: no summary" bash -c "! grep -aq ' files, ' terminal.txt"
rm -rf out
on_terminal "'$qra' extract -C out --passphrase-file pass bigbad.qra.exe"
check "terminal: a damaged run reports it" grep -aq 'is damaged' terminal.txt
check "terminal: never 100% after an error" bash -c "! grep -aq '100%' terminal.txt"
check "terminal: no summary after an error" bash -c "! grep -aq ' files, ' terminal.txt"
check "terminal: the line is erased before the error" grep -aqP '\r +\rqra: .*is damaged' terminal.txt
check "terminal: the damaged run left nothing" test ! -e out
on_terminal "'$qra' test -q --passphrase-file pass big.qra.exe"
check "terminal, -q: no progress" bash -c "! grep -aq ' of ' terminal.txt"
check "terminal, -q: no summary" bash -c "! grep -aq ' files, ' terminal.txt"
check "terminal, -q: the test's result still shows" grep -aq 'big.qra.exe: OK' terminal.txt
rm -rf out
on_terminal "'$qra' extract -C out --passphrase-file pass big.qra.exe 2>stderr.txt"
check "stderr not a terminal: nothing of it" test ! -s stderr.txt

# A passphrase file others can read gets a warning, as ssh and gpg give; the run goes on.
while IFS='|' read -r mode warning; do
  cp pass "pass$mode" && chmod "$mode" "pass$mode"
  "$qra" test --passphrase-file "pass$mode" self.qra.exe >/dev/null 2>stderr.txt
  check "passphrase file mode $mode: the run goes on" test $? = 0
  if [ "$warning" = - ]; then
    check "passphrase file mode $mode: no warning" test ! -s stderr.txt
  else
    check "passphrase file mode $mode: '$warning'" grep -q "warning: passphrase file 'pass$mode' is $warning" stderr.txt
  fi
done <<TABLE
600|-
400|-
640|readable by its group
604|readable by every user
644|readable by every user
TABLE
check "a passphrase file that cannot be opened says why" \
  bash -c "'$qra' test --passphrase-file nosuch self.qra.exe 2>&1 | grep -q 'No such file or directory'"

# A passphrase source that cannot be read is a usage error naming the reason, never an empty
# passphrase; an empty passphrase makes no archive (an existing archive's may be empty).
: > empty-pass && chmod 600 empty-pass && mkdir -p pass-folder
while IFS='|' read -r arguments status expected; do
  rm -f fd.qra.exe
  # shellcheck disable=SC2086
  eval "'$qra' $arguments" >/dev/null 2>stderr.txt; got=$?
  check "'$arguments' exits $status (got $got)" test "$got" = "$status"
  check "'$arguments' says '$expected'" grep -qF -- "$expected" stderr.txt
  check "'$arguments' writes no archive" test ! -e fd.qra.exe -a ! -e fd.qra.exe.partial
done <<TABLE
create -o fd.qra.exe --stub stub.exe --passphrase-fd 9 tree 9<&-|2|--passphrase-fd 9 cannot be read: Bad file descriptor
create -o fd.qra.exe --stub stub.exe --passphrase-fd 9 tree 9>fd-out.txt|2|Bad file descriptor
create -o fd.qra.exe --stub stub.exe --passphrase-fd 9 tree 9<pass-folder|2|Is a directory
create -o fd.qra.exe --stub stub.exe --passphrase-file pass-folder tree|2|cannot read passphrase file 'pass-folder': Is a directory
create -o fd.qra.exe --stub stub.exe --passphrase-file nosuch tree|2|No such file or directory
create -o fd.qra.exe --stub stub.exe --passphrase-file empty-pass tree|1|the passphrase is empty
create -o fd.qra.exe --stub stub.exe --passphrase-fd 9 tree 9</dev/null|1|the passphrase is empty
test --passphrase-fd 9 self.qra.exe 9<&-|2|Bad file descriptor
test --passphrase-file empty-pass self.qra.exe|3|wrong passphrase
TABLE

# A missing archive and a decoder without its data file each say so, with the system's reason
# (an unreadable archive: with the unreadable input, below); a file that is no archive and a
# decoder under another name each say why, naming the file.
cp pair.decoder.qra.exe lonely.decoder.qra.exe
cp pair.decoder.qra.exe renamed-decoder.exe
printf 'no trailer here' >plain.txt
while IFS='|' read -r archive expected; do
  "$qra" test --passphrase-file pass "$archive" >/dev/null 2>stderr.txt
  check "test $archive: exit 1" test $? = 1
  check "test $archive: '$expected'" grep -qF -- "$expected" stderr.txt
done <<TABLE
nosuch.qra.exe|cannot open the archive 'nosuch.qra.exe': No such file or directory
lonely.decoder.qra.exe|'lonely.decoder.qra.exe' is a decoder; its data file 'lonely.qra.exe' cannot be opened: No such file or directory
plain.txt|qra: 'plain.txt' is not an archive (no archive trailer at its end)
renamed-decoder.exe|qra: 'renamed-decoder.exe' is a decoder whose name does not end in .decoder.qra.exe
TABLE

# An archive, a decoder's data file or a stub that is a FIFO or a device is refused at once.
mkfifo fifo.qra.exe fifo-stub.exe
cp pair.decoder.qra.exe fifo-pair.decoder.qra.exe && mkfifo fifo-pair.qra.exe
while IFS='|' read -r what expected; do
  # shellcheck disable=SC2086
  timeout 10 "$qra" $what >/dev/null 2>stderr.txt; got=$?
  check "'qra $what' is refused at once (status $got)" test "$got" = 1
  check "'qra $what' says '$expected'" grep -q "$expected" stderr.txt
done <<TABLE
test --passphrase-file pass fifo.qra.exe|'fifo.qra.exe' is a FIFO
list --passphrase-file pass /dev/zero|'/dev/zero' is a device
extract -C out --passphrase-file pass fifo-pair.decoder.qra.exe|'fifo-pair.qra.exe' is a FIFO
test --passphrase-file pass tree|'tree' is a folder
create -o f.qra.exe --stub fifo-stub.exe --passphrase-file pass tree|'fifo-stub.exe' (not a readable file)
TABLE

# The temporary file is made by exclusive creation under a fresh name: an entry already at
# OUT.partial (the user's file, a planted link, a dangling link) is never opened, followed or
# removed; renaming over OUT replaces a link there, never what it points to.
rm -rf plant victim && mkdir plant victim && echo precious > victim/file
while IFS='|' read -r what setup; do
  rm -rf plant/* && eval "$setup"
  before=$(cd plant && find . -printf '%p %l\n' | sort)
  "$qra" create -o plant/out.qra.exe --stub stub.exe --iterations 5 --passphrase-file pass tree 2>stderr.txt
  check "$what: the archive is made" test $? = 0
  check "$what: OUT is a regular file" test -f plant/out.qra.exe -a ! -L plant/out.qra.exe
  check "$what: OUT opens" "$qra" test --passphrase-file pass plant/out.qra.exe
  check "$what: the victim is unchanged" test "$(cat victim/file)" = precious
  check "$what: nothing else is made in the victim's folder" test "$(ls victim)" = file
  after=$(cd plant && find . ! -name out.qra.exe -printf '%p %l\n' | sort)
  check "$what: what was there stays as it was" test "$after" = "$(grep -v ' out.qra.exe' <<<"$before" | grep -v '^./out.qra.exe ')"
  check "$what: no temporary file is left" test -z "$(ls plant | grep -v '^out.qra.exe.partial$' | grep partial)"
done <<TABLE
planted link to a file|ln -s ../victim/file plant/out.qra.exe.partial
planted link to a missing file|ln -s ../victim/new plant/out.qra.exe.partial
the user's own file|echo mine > plant/out.qra.exe.partial
the user's own folder|mkdir plant/out.qra.exe.partial
a link at OUT itself|ln -s ../victim/file plant/out.qra.exe
TABLE
check "a planted link's target was not made" test ! -e victim/new
rm -rf plant/* && ln -s ../victim/file plant/pair.qra.exe.partial && ln -s ../victim/file plant/pair.decoder.qra.exe.partial
check "decoder layout with both temporary names planted" \
  "$qra" create -o plant/pair --decoder --stub stub.exe --iterations 5 --passphrase-file pass tree
check "decoder layout: the pair opens" "$qra" test --passphrase-file pass plant/pair.decoder.qra.exe
check "decoder layout: the victim is unchanged" test "$(cat victim/file)" = precious
check "decoder layout: the planted links stay" test -L plant/pair.qra.exe.partial -a -L plant/pair.decoder.qra.exe.partial
# Messages name the file asked for, with the system's reason.
"$qra" create -o nosuch-dir/s.qra.exe --stub stub.exe --iterations 5 --passphrase-file pass tree 2>stderr.txt
check "a missing output folder: exit 1" test $? = 1
check "a missing output folder: named, with the reason" grep -qF "cannot create 'nosuch-dir/s.qra.exe': No such file or directory" stderr.txt
check "a missing output folder: no .partial named" bash -c "! grep -q partial stderr.txt"
mkdir -p out-is-folder.qra.exe/inside
"$qra" create -o out-is-folder.qra.exe --stub stub.exe --iterations 5 --passphrase-file pass tree 2>stderr.txt
check "OUT a folder: refused with the reason" grep -qF "cannot create 'out-is-folder.qra.exe': Is a directory" stderr.txt
check "OUT a folder: no temporary file left" test -z "$(ls | grep 'out-is-folder.*partial')"

# Names from an archive reach the terminal with control characters escaped (create refuses
# them; an archive from elsewhere may hold them).
printf 'plain words\n' > ctl-pass && chmod 600 ctl-pass
check "an archive of names with control characters" "$archive_of_names" ctl.qra.exe stub.exe \
  'plain words' ctl/ "ctl/$(printf 'title\e]0;owned\a.txt')" "ctl/$(printf 'two\nlines')"
"$qra" list --passphrase-file ctl-pass ctl.qra.exe > ctl-list.txt 2>&1
check "list: no raw escape or bell reaches the output" bash -c "! grep -q \"\$(printf '[\\033\\007]')\" ctl-list.txt"
check "list: the escape is shown as \\x1b" grep -qF 'ctl/title\x1b]0;owned\x07.txt' ctl-list.txt
check "list: a newline in a name is shown as \\x0a" grep -qF 'ctl/two\x0alines' ctl-list.txt
mkdir -p ctl-out/ctl && : > "ctl-out/ctl/$(printf 'title\e]0;owned\a.txt')"
"$qra" extract -C ctl-out --passphrase-file ctl-pass ctl.qra.exe > ctl-message.txt 2>&1
check "a message quoting a name escapes it" grep -qF 'title\x1b]0;owned\x07.txt' ctl-message.txt
check "a message quoting a name sends no raw escape" bash -c "! grep -q \"\$(printf '\\033')\" ctl-message.txt"

# Damage called damage: a record whose name does not end within its field (as a stored name of
# 300 bytes reads) is reported with where the record begins, never as a name of decrypted bytes.
long_name=$(printf 'Q%.0s' $(seq 300))
check "an archive whose second record's name does not end" "$archive_of_names" unended.qra.exe \
  stub.exe 'plain words' a "$long_name"
rm -rf unended-out && mkdir unended-out
"$qra" extract -C unended-out --passphrase-file ctl-pass unended.qra.exe 2>unended.txt
check "unended name: refused" test $? = 1
check "unended name: called damage, with the record's offset" \
  grep -qF "'unended.qra.exe' is damaged: the record at byte 10 of its data has a name that does not end" unended.txt
check "unended name: no decrypted bytes shown" bash -c "! grep -q QQQQ unended.txt"
check "unended name: nothing left" empty_dir unended-out

# Symbolic links already in the output folder are never followed, with or without --overwrite.
for overwrite in "" --overwrite; do
  rm -rf out outside && mkdir -p out/tree/docs outside
  ln -s ../../../outside/new.txt out/tree/docs/GPL-3
  "$qra" extract -C out $overwrite --passphrase-file pass self.qra.exe 2>stderr.txt
  check "dangling link $overwrite: refused" test $? = 1
  check "dangling link $overwrite: the path is named" grep -q "'out/tree/docs/GPL-3' is a symbolic link" stderr.txt
  check "dangling link $overwrite: nothing made outside" empty_dir outside
  check "dangling link $overwrite: the link stays" test -L out/tree/docs/GPL-3
  check "dangling link $overwrite: nothing else left" test "$(find out | wc -l)" = 4

  rm -rf out elsewhere-dir && mkdir -p out/tree elsewhere-dir
  ln -s "$work/elsewhere-dir" out/tree/docs
  "$qra" extract -C out $overwrite --passphrase-file pass self.qra.exe 2>stderr.txt
  check "folder link $overwrite: refused" test $? = 1
  check "folder link $overwrite: the path is named" grep -q "'out/tree/docs' is a symbolic link" stderr.txt
  check "folder link $overwrite: nothing written where it points" empty_dir elsewhere-dir
  check "folder link $overwrite: the link stays" test -L out/tree/docs
done
rm -rf real-out link-out && mkdir real-out && ln -s real-out link-out
check "a link given as -C itself is the user's choice" \
  "$qra" extract -C link-out --passphrase-file pass self.qra.exe
check "extracted through the -C link" diff -rq tree real-out/tree

# Ctrl-C, SIGTERM and SIGHUP cancel like the program's Cancel: the run rolls back, the user's
# replaced file is back, and qra ends by the signal. The signal is sent once the archive's file
# is being written (the user's is moved aside, or the new file is there).
cancel_run() {  # cancel_run SIGNAL FILE-TO-WAIT-FOR (a glob) QRA-ARGUMENTS...: prints the exit code
  python3 - "$@" <<'PY'
import glob, os, signal, subprocess, sys, time
name, wait_for, arguments = sys.argv[1], sys.argv[2], sys.argv[3:]
reset = lambda: [signal.signal(s, signal.SIG_DFL) for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)]
run = subprocess.Popen(arguments, stderr=open('cancel-stderr.txt', 'w'), preexec_fn=reset)
deadline = time.time() + 120
while not glob.glob(wait_for) and run.poll() is None and time.time() < deadline:
    time.sleep(0.0005)
run.send_signal(getattr(signal, name))
print(run.wait())
PY
}
for signal in SIGINT SIGTERM SIGHUP; do
  rm -rf sig && mkdir -p sig/bigtree/inner && echo mine > sig/bigtree/inner/big.bin
  code=$(cancel_run "$signal" sig/bigtree/inner/~ZEMqra0.tmp \
         "$qra" extract -C sig --overwrite --passphrase-file pass big.qra.exe)
  if [ "$code" = 0 ]; then
    echo "note: $signal came after the run had ended; not counted"
    continue
  fi
  check "$signal: qra ends by the signal (exit code $code)" test "$code" = "-$(python3 -c "import signal; print(int(signal.$signal))")"
  check "$signal: says it cancelled" grep -q 'cancelled' cancel-stderr.txt
  check "$signal: the user's file is back" test "$(cat sig/bigtree/inner/big.bin)" = mine
  check "$signal: no moved-aside copy or partial file left" test "$(find sig | sort | tr '\n' ' ')" = "sig sig/bigtree sig/bigtree/inner sig/bigtree/inner/big.bin "
done
# A signal during create leaves no half-written archive (the writer's NAME.partial).
code=$(cancel_run SIGINT big2.qra.exe.partial \
       "$qra" create -o big2.qra.exe --stub stub.exe --level 0 --iterations 5 --passphrase-file pass bigtree)
if [ "$code" != 0 ]; then
  check "create, SIGINT: qra ends by the signal (exit code $code)" test "$code" = -2
  check "create, SIGINT: no half-written archive" test ! -e big2.qra.exe.partial -a ! -e big2.qra.exe
  check "create, SIGINT: says it cancelled" grep -q 'cancelled; no archive is written' cancel-stderr.txt
else
  echo "note: SIGINT came after create had ended; not counted"
fi
# With the user's own big3.qra.exe.partial there, the run writes a fresh name, and a signal
# removes that one only.
echo mine > big3.qra.exe.partial
code=$(cancel_run SIGINT 'big3.qra.exe.*.partial' \
       "$qra" create -o big3.qra.exe --stub stub.exe --level 0 --iterations 5 --passphrase-file pass bigtree)
if [ "$code" != 0 ]; then
  check "create, SIGINT, the user's .partial there: ends by the signal" test "$code" = -2
  check "create, SIGINT: the fresh temporary file is removed" test -z "$(ls big3.qra.exe.*.partial 2>/dev/null)"
  check "create, SIGINT: the user's .partial is untouched" test "$(cat big3.qra.exe.partial)" = mine
else
  echo "note: SIGINT came after create had ended; not counted"
fi
rm -f big3.qra.exe.partial

rm -rf sigmade
code=$(cancel_run SIGINT sigmade/new/bigtree/inner/big.bin \
       "$qra" extract -C sigmade/new --passphrase-file pass big.qra.exe)
if [ "$code" != 0 ]; then
  check "SIGINT: the folders the run made are gone, -C's included" test ! -e sigmade
fi

# A full disk says so (where a small tmpfs can be mounted: as root), and leaves nothing.
mkdir full
if mount -t tmpfs -o size=1m tmpfs full 2>/dev/null; then
  "$qra" extract -C full/out --passphrase-file pass big.qra.exe 2>stderr.txt
  check "full disk: the run fails" test $? = 1
  check "full disk: the system's reason is given" grep -q "cannot create 'full/out/bigtree/inner/big.bin': No space left on device" stderr.txt
  check "full disk: nothing left" empty_dir full
  "$qra" create -o full/big.qra.exe --stub stub.exe --level 0 --iterations 5 --passphrase-file pass bigtree 2>stderr.txt
  check "full disk, create: the run fails" test $? = 1
  check "full disk, create: the archive named, with the reason" grep -q "cannot write 'full/big.qra.exe': No space left on device" stderr.txt
  check "full disk, create: nothing left" empty_dir full
  umount full
else
  echo "note: no tmpfs could be mounted; the full-disk case is not run"
fi

# The passphrase prompt on a terminal (a pty): typed text opens the archive; Ctrl-C typed at
# the prompt ends qra by SIGINT with the terminal's echo back on.
prompt_run() {  # prompt_run KEYS QRA-ARGUMENTS...: prints how qra ended, then "echo on" or "echo off"
  python3 - "$qra" "$@" <<'PY'
import os, pty, select, sys, termios, time
qra, keys, arguments = sys.argv[1], sys.argv[2].encode().decode('unicode_escape').encode('latin-1'), sys.argv[3:]
pid, master = pty.fork()
if pid == 0:
    os.execv(qra, [qra] + arguments)
seen, deadline = b'', time.time() + 30
while b'Passphrase: ' not in seen and time.time() < deadline:
    if select.select([master], [], [], 0.1)[0]:
        seen += os.read(master, 1024)
os.write(master, keys)
deadline = time.time() + 60
while time.time() < deadline:
    done, status = os.waitpid(pid, os.WNOHANG)
    if done:
        break
    if select.select([master], [], [], 0.05)[0]:
        try:
            os.read(master, 1024)
        except OSError:
            pass
echo = termios.tcgetattr(master)[3] & termios.ECHO
print(('signal %d' % os.WTERMSIG(status)) if os.WIFSIGNALED(status) else ('exit %d' % os.WEXITSTATUS(status)))
print('echo on' if echo else 'echo off')
PY
}
check "prompt: the typed passphrase opens the archive" \
  test "$(prompt_run 'correct horse \xf0\x9f\x90\xb4\n' test self.qra.exe | tr '\n' ' ')" = "exit 0 echo on "
check "prompt: Ctrl-C ends qra by SIGINT, echo back on" \
  test "$(prompt_run '\x03' test self.qra.exe | tr '\n' ' ')" = "signal 2 echo on "
check "prompt: an empty passphrase typed twice makes no archive" \
  test "$(prompt_run '\n\n' create -o prompted.qra.exe --stub stub.exe tree | tr '\n' ' ')" = "exit 1 echo on "
check "prompt: nothing written for it" test ! -e prompted.qra.exe
check "prompt: a passphrase typed twice makes the archive" \
  test "$(prompt_run 'typed twice\ntyped twice\n' create -o prompted.qra.exe --iterations 5 --stub stub.exe tree | tr '\n' ' ')" = "exit 0 echo on "
check "prompt: the typed passphrase opens it" \
  test "$(prompt_run 'typed twice\n' test prompted.qra.exe | tr '\n' ' ')" = "exit 0 echo on "

# The command line, case by case: arguments, exit status, a line the output must hold
# (stdout and stderr together; "-" for none).
version=$(sed -n 's/.*ZEMQRA_VERSION_TEXT "\(.*\)".*/\1/p' "$root/resources/version.h")
check "the version is read from resources/version.h" test -n "$version"
check "qra --version says it" bash -c "'$qra' --version | grep -qxF 'qra (ZEMqra) $version'"
check_option_table "$qra" "$root/tests/tools/qra_option_table.txt"

# The conventional forms, as getopt_long takes them: "--", "--opt=value", "-oOUT", "-CDIR",
# bundled flags, long forms of the short options, options after the paths, and a path that
# begins with "-" after "--".
rm -rf ./-dash forms-out forms-out2 && mkdir -p ./-dash/in && echo dash > ./-dash/in/f.txt
check "--opt=value and a '-' path after --" "$qra" create --output=forms.qra.exe --stub=stub.exe \
  --iterations=5 --level=1 --passphrase-file=pass -- -dash
check "the '-' path is in the archive" \
  bash -c "'$qra' list --passphrase-file pass forms.qra.exe | grep -qx -- '-dash/in/f.txt'"
check "-oOUT, and options after the paths" "$qra" create -oforms2.qra.exe --stub stub.exe tree \
  --iterations 5 --passphrase-file pass -q
check "-CDIR" "$qra" extract -Cforms-out --passphrase-file pass forms.qra.exe
check "-CDIR extracted" diff -r ./-dash forms-out/-dash
check "--directory DIR and --quiet" "$qra" extract --directory forms-out2 --quiet --passphrase-file pass forms2.qra.exe
check "--directory extracted" diff -rq tree forms-out2/tree
for flags in -lq --long "-l -q" -v; do
  # shellcheck disable=SC2086
  check "list $flags: totals" bash -c "'$qra' list $flags --passphrase-file pass forms.qra.exe | tail -n 1 | grep -q '1 file, 2 folders'"
done
# -o - writes the archive to standard output, never to a terminal.
check "-o - writes to standard output" bash -c "'$qra' create -o - --stub stub.exe --iterations 5 --passphrase-file pass tree > piped.qra.exe"
check "no file named '-'" test ! -e ./- -a ! -e ./-.partial
check "the piped archive opens" "$qra" test --passphrase-file pass piped.qra.exe
on_terminal "'$qra' create -o - --stub stub.exe --iterations 5 --passphrase-file pass tree; echo status \$?"
check "-o - on a terminal is refused" grep -aq 'not written to a terminal' terminal.txt
check "-o - on a terminal exits 2" grep -aq 'status 2' terminal.txt
check "and writes nothing there" bash -c "! grep -aq 'MZ stub' terminal.txt"
# The bash completion: commands, each command's options, files.
complete_words() {  # complete_words WORD...: what completing the last word offers
  bash -c 'source "$1/tools/qra/qra-completion.bash"; shift
           COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _qra; printf "%s\n" "${COMPREPLY[@]}"' \
    _ "$root" "$@"
}
check "completion: commands" test "$(complete_words "$qra" cr)" = create
check "completion: a command's options" test "$(complete_words "$qra" extract --ov)" = --overwrite
check "completion: extract's --keep and --to-stdout" test "$(complete_words "$qra" extract --k; complete_words "$qra" extract --to)" = "--keep
--to-stdout"
check "completion: list's --json and --null" test "$(complete_words "$qra" list --j; complete_words "$qra" list --nu)" = "--json
--null"
check "completion: long forms" grep -qx -- --level <<<"$(complete_words "$qra" create --le)"
check "completion: no other command's options" test -z "$(complete_words "$qra" list --stu)"
check "completion: help's topics" test "$(complete_words "$qra" help ex)" = extract
check "completion: a folder for -C" test "$(complete_words "$qra" extract -C bigt)" = bigtree
check "completion: archives for list" grep -qx self.qra.exe <<<"$(complete_words "$qra" list se)"
check "a command's help leaves out the other commands' options" \
  bash -c "! '$qra' list --help | grep -q -- '--stub'"

finish
