#!/usr/bin/env bash
# qra.exe under Wine: the same commands and options as the native qra (its help agrees with
# the manual page and the README), and a round trip of create, list, test and extract.
# Usage: qra_exe_test.sh QRA.EXE MAKE_STUB_IMAGE.EXE   (WINEPREFIX set, as for the Windows
# suites; the second writes a stand-in for the program)
set -u
exe=$(realpath "${1:?usage: qra_exe_test.sh QRA.EXE MAKE_STUB_IMAGE.EXE}")
make_stub=$(realpath "${2:?usage: qra_exe_test.sh QRA.EXE MAKE_STUB_IMAGE.EXE}")
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$(dirname "$0")/check_steps.sh"
source "$(dirname "$0")/qra_option_table.sh"
# qra.exe as a command: console output without its carriage returns.
cat > "$work/qra" <<WRAP
#!/usr/bin/env bash
set -o pipefail
"$root/scripts/wine-run" "$exe" "\$@" | tr -d '\r'
WRAP
chmod +x "$work/qra"
qra="$work/qra"

version=$(sed -n 's/.*ZEMQRA_VERSION_TEXT "\(.*\)".*/\1/p' "$root/resources/version.h")
check "qra.exe --version" test "$("$qra" --version)" = "qra (ZEMqra) $version"
check "qra.exe help agrees with the manual page and the README" \
  bash "$root/tests/tools/qra_docs_test.sh" "$qra" "$root/docs/qra.1.in" "$root/README.md"
check "qra.exe extract --help" bash -c "'$qra' extract --help | grep -q -- '-C, --directory DIR'"
"$qra" extract >/dev/null 2>&1
check "qra.exe usage error exits 2" test $? = 2
check_option_table "$qra" "$root/tests/tools/qra_option_table.txt"

cd "$work"
mkdir -p tree/docs tree/empty
cp /usr/share/common-licenses/GPL-3 tree/docs/
head -c 100000 /dev/urandom > tree/random.bin
printf 'wine passphrase\n' > pass
"$root/scripts/wine-run" "$make_stub" stub.exe
printf 'MZ stub\n' > other.exe
"$qra" create -o b.qra.exe --stub other.exe --passphrase-file pass tree >/dev/null 2>refused.txt
check "qra.exe create refuses a stub that is not the program (status $?)" test $? = 1
check "qra.exe says why" grep -q "'other.exe' is not ZEMqra's Windows program" refused.txt
check "qra.exe wrote nothing for it" test ! -e b.qra.exe -a ! -e b.qra.exe.partial
check "qra.exe create" "$qra" create -o a.qra.exe --stub stub.exe --iterations 50 --passphrase-file pass tree
check "qra.exe list -l" bash -c "'$qra' list -l --passphrase-file pass a.qra.exe | grep -qE '^ *$(stat -c %s tree/docs/GPL-3)  tree.docs.GPL-3\$'"
check "qra.exe test" bash -c "'$qra' test --passphrase-file pass a.qra.exe | grep -q 'a.qra.exe: OK'"
check "qra.exe extract into a missing folder" "$qra" extract -C made/out --passphrase-file pass a.qra.exe
check "qra.exe extracted the tree" diff -r tree made/out/tree
check "qra.exe: --opt=value, -oOUT, options after the paths, --" \
  "$qra" create -ob.qra.exe --stub=stub.exe tree --iterations=5 --passphrase-file pass -- tree/docs
check "qra.exe: -CDIR and bundled flags" "$qra" extract -Cmade2 -q --passphrase-file pass b.qra.exe
check "qra.exe: both paths extracted" diff -r tree/docs made2/docs
# -o -: the archive's bytes on standard output unchanged (binary mode: no CR before an LF).
check "qra.exe create -o - to a file" bash -c "'$root/scripts/wine-run' '$exe' create -o - --stub stub.exe \
  --iterations 5 --passphrase-file pass tree > piped.qra.exe"
check "qra.exe: the piped archive opens" bash -c "'$qra' test --passphrase-file pass piped.qra.exe | grep -q OK"
check "qra.exe: the piped archive is as long as one written to a file" \
  test "$(stat -c %s piped.qra.exe)" = "$(stat -c %s a.qra.exe)"
check "qra.exe: list -lq" bash -c "'$qra' list -lq --passphrase-file pass b.qra.exe | tail -n 1 | grep -q ' folders'"
# Members, an existing file kept, contents to standard output, the listings for scripts.
rm -rf made3 && mkdir -p made3/tree/docs && printf 'mine\n' > made3/tree/docs/GPL-3
check "qra.exe: a folder member, the existing file kept" \
  "$qra" extract -C made3 --keep --passphrase-file pass a.qra.exe 'tree/docs' 'tree/*.bin'
check "qra.exe: the user's file kept" test "$(cat made3/tree/docs/GPL-3)" = mine
check "qra.exe: the pattern's file extracted" cmp tree/random.bin made3/tree/random.bin
check "qra.exe: nothing else" test ! -e made3/tree/empty
"$qra" extract -C made3 --passphrase-file pass a.qra.exe tree/nosuch >/dev/null 2>nomatch.txt
check "qra.exe: a member that matches nothing fails" test $? = 1
check "qra.exe: and is named" grep -q "'tree/nosuch' is not in the archive" nomatch.txt
check "qra.exe: -O writes a file's bytes unchanged" bash -c "'$root/scripts/wine-run' '$exe' extract -O \
  --passphrase-file pass a.qra.exe tree/random.bin | cmp - tree/random.bin"
"$qra" list -0 --passphrase-file pass a.qra.exe tree/docs > names0.bin
printf 'tree\\docs\\\0tree\\docs\\GPL-3\0' > want0.bin
check "qra.exe: list -0 ends exact names with NUL" cmp names0.bin want0.bin
"$qra" list --json --passphrase-file pass a.qra.exe tree/random.bin > listing.json
check "qra.exe: list --json" python3 -c '
import json, sys
sys.exit(json.load(open("listing.json")) != [{"name": "tree\\random.bin", "type": "file", "size": 100000}])'

finish
