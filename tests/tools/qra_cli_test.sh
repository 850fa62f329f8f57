#!/usr/bin/env bash
# The qra tool end to end: create, list, test and extract real trees in both layouts; a wrong
# passphrase, a damaged archive and refused names leave nothing behind.
# Usage: qra_cli_test.sh QRA
set -u
qra=$(realpath "${1:?usage: qra_cli_test.sh QRA}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passed=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then passed=$((passed + 1)); else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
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
printf 'MZ stub\n' > stub.exe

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
for name in CON nul.txt 'COM1 ' lpt1.log aux.c con.h 'CLOCK$' COM0 "COM$(printf '\xc2\xb9')"; do
  printf '%s\n' "$name" > "devices/$name"
done
check "device names go into an archive" "$qra" create -o devices.qra.exe --stub stub.exe --passphrase-file pass devices 2>warnings
check "with a warning for each" test "$(grep -c 'names a device on Windows' warnings)" = 9
rm -rf out && mkdir out
check "device names extract" "$qra" extract -C out --passphrase-file pass devices.qra.exe
check "as the files they are here" diff -r devices out/devices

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

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
