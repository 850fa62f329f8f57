#!/usr/bin/env bash
# qra extract, list and test as unzip, 7-Zip and tar users expect them: members and patterns,
# an existing file kept, replaced, asked about on a terminal or refused, contents to standard
# output, listings for scripts; a run that fails leaves the folder exactly as it was.
# Usage: qra_members_test.sh QRA MAKE_STUB_IMAGE ARCHIVE_OF_NAMES
set -u
usage='usage: qra_members_test.sh QRA MAKE_STUB_IMAGE ARCHIVE_OF_NAMES'
qra=$(realpath "${1:?$usage}")
make_stub=$(realpath "${2:?$usage}")
archive_of_names=$(realpath "${3:?$usage}")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/check_steps.sh"
on_terminal() { python3 "$here/answer_on_terminal.py" "$@"; }

cd "$work"
mkdir -p tree/docs/sub tree/bin tree/empty tree/zz
printf 'archive a\n' > tree/docs/a.txt
printf 'archive b\n' > tree/docs/b.md
printf 'archive c\n' > tree/docs/sub/c.txt
head -c 200000 /dev/urandom > tree/bin/x.bin
head -c 100000 /dev/urandom > tree/zz/big.bin  # the archive's last file
printf 'pass phrase\n' > pass
chmod 600 pass
"$make_stub" stub.exe
"$qra" create -q -o a.qra.exe --stub stub.exe --iterations 5 --passphrase-file pass tree
# A copy damaged in its last file: the run fails after it has written the rest of the tree.
check "the archive's last file is tree/zz/big.bin" test "$("$qra" list --passphrase-file pass a.qra.exe | tail -n 1)" = tree/zz/big.bin
python3 - <<'PY'
data = bytearray(open('a.qra.exe', 'rb').read())
data[len(data) - 50000] ^= 0x55
open('late.qra.exe', 'wb').write(data)
PY

# Names, types and contents of everything under a folder: equal snapshots, equal folders.
snapshot() { (cd "$1" && find . -printf '%p %y\n' | sort && find . -type f -exec md5sum {} + | sort); }
# The folder each case starts from: the user's own a.txt, where the archive has one.
fresh() {
  rm -rf out && mkdir -p out/tree/docs && printf 'mine\n' > out/tree/docs/a.txt
  snapshot out > before.txt
}
unchanged() { snapshot out | diff before.txt - >/dev/null; }
# What is under out/, folders with a trailing '/', one line, in order.
tree_of() { (cd out && find . -mindepth 1 \( -type d -printf '%P/\n' \) -o -printf '%P\n' | sort | tr '\n' ' '); }
all='tree/ tree/bin/ tree/bin/x.bin tree/docs/ tree/docs/a.txt tree/docs/b.md tree/docs/sub/ tree/docs/sub/c.txt tree/empty/ tree/zz/ tree/zz/big.bin '

# extract: ARGUMENTS @ exit status @ what out/ holds afterwards ("same": exactly as before) @
# a.txt's first line afterwards @ a line standard error holds ("-": none)
while IFS='@' read -r arguments status holds a_txt says; do
  [ -z "$arguments" ] && continue
  fresh
  # shellcheck disable=SC2086
  eval "set -- $arguments"
  "$qra" extract -C out --passphrase-file pass "$@" </dev/null >stdout.txt 2>stderr.txt
  got=$?
  check "extract $arguments: exit $status (got $got)" test "$got" = "$status"
  if [ "$holds" = same ]; then
    check "extract $arguments: the folder is as it was" unchanged
  else
    check "extract $arguments: out/ holds '$holds' (got '$(tree_of)')" test "$(tree_of)" = "$holds"
  fi
  check "extract $arguments: a.txt says '$a_txt'" test "$(cat out/tree/docs/a.txt)" = "$a_txt"
  [ "$says" = - ] || check "extract $arguments: says '$says'" grep -qF -- "$says" stderr.txt
  check "extract $arguments: nothing on standard output" test ! -s stdout.txt
  check "extract $arguments: no moved-aside copy" test -z "$(find out -name '~ZEMqra*')"
done <<TABLE
a.qra.exe@1@same@mine@'out/tree/docs/a.txt' exists; nothing was extracted (--overwrite replaces it, --keep keeps it)
--keep a.qra.exe@0@$all@mine@1 existing file kept
-n -q a.qra.exe@0@$all@mine@-
--overwrite a.qra.exe@0@$all@archive a@-
a.qra.exe tree/docs/sub@0@tree/ tree/docs/ tree/docs/a.txt tree/docs/sub/ tree/docs/sub/c.txt @mine@-
a.qra.exe tree/docs/sub/@0@tree/ tree/docs/ tree/docs/a.txt tree/docs/sub/ tree/docs/sub/c.txt @mine@-
a.qra.exe tree/bin/x.bin tree/empty@0@tree/ tree/bin/ tree/bin/x.bin tree/docs/ tree/docs/a.txt tree/empty/ @mine@-
a.qra.exe 'tree/docs/*.md'@0@tree/ tree/docs/ tree/docs/a.txt tree/docs/b.md @mine@-
a.qra.exe 'tree/*/s?b'@0@tree/ tree/docs/ tree/docs/a.txt tree/docs/sub/ tree/docs/sub/c.txt @mine@-
a.qra.exe 'tree/[bx]*'@0@tree/ tree/bin/ tree/bin/x.bin tree/docs/ tree/docs/a.txt @mine@-
--keep a.qra.exe 'tree/docs/*.txt'@0@tree/ tree/docs/ tree/docs/a.txt @mine@1 existing file kept
--overwrite a.qra.exe tree/docs/a.txt@0@tree/ tree/docs/ tree/docs/a.txt @archive a@-
a.qra.exe tree/docs/a.txt@1@same@mine@'out/tree/docs/a.txt' exists
a.qra.exe tree/nosuch@1@same@mine@'tree/nosuch' is not in the archive; nothing was extracted
a.qra.exe tree/docs/sub tree/nosuch@1@same@mine@'tree/nosuch' is not in the archive
a.qra.exe '*.txt'@1@same@mine@'*.txt' is not in the archive
a.qra.exe tree/doc@1@same@mine@'tree/doc' is not in the archive
--keep late.qra.exe@1@same@mine@is damaged
--overwrite late.qra.exe@1@same@mine@is damaged
--keep late.qra.exe tree/bin@1@same@mine@is damaged
late.qra.exe 'tree/bin/*'@1@same@mine@is damaged
TABLE

# -O: the chosen files' contents in archive order, nothing on disk; a pipe that closes early
# stops the run with the reason.
fresh
check "-O one file" bash -c "'$qra' extract -O --passphrase-file pass a.qra.exe tree/docs/sub/c.txt | cmp - tree/docs/sub/c.txt"
check "-O a pattern and a folder, archive order" bash -c "'$qra' extract -O --passphrase-file pass a.qra.exe tree/docs/sub 'tree/docs/*.txt' > piped.txt"
check "-O: the contents one after another" cmp piped.txt <(cat tree/docs/a.txt tree/docs/sub/c.txt)
check "-O everything into a pipe" bash -c "'$qra' extract -O --passphrase-file pass a.qra.exe | wc -c | grep -qx $(find tree -type f -printf '%s\n' | awk '{ total += $1 } END { print total }')"
"$qra" extract -O --passphrase-file pass a.qra.exe tree/bin 2>stderr.txt | head -c 10 >/dev/null
check "-O into a pipe closed early: exit 1" test "${PIPESTATUS[0]}" = 1
check "-O into a pipe closed early: the reason" grep -q 'cannot write to standard output: Broken pipe' stderr.txt
"$qra" extract -O --passphrase-file pass a.qra.exe tree/nosuch >piped.txt 2>stderr.txt
check "-O with no match: exit 1" test $? = 1
check "-O with no match: named" grep -q "'tree/nosuch' is not in the archive" stderr.txt
check "-O wrote nothing to disk" unchanged
on_terminal '' "$qra" extract -O --passphrase-file pass a.qra.exe > terminal.txt
check "-O to a terminal without members: usage error" test $? = 2
check "-O to a terminal: says why" grep -q 'name the MEMBERs' terminal.txt
on_terminal '' "$qra" extract -O --passphrase-file pass a.qra.exe tree/docs/b.md > terminal.txt
check "-O to a terminal with a member" grep -q 'archive b' terminal.txt

# The question on a terminal: ANSWERS @ exit status @ a.txt afterwards @ b.md afterwards @
# c.txt afterwards ("-": not there) @ a line the terminal shows. Each run meets three clashes
# (a.txt, b.md, c.txt exist beforehand with the user's text).
while IFS='@' read -r answers status a_txt b_md c_txt says; do
  [ -z "$status" ] && continue
  fresh
  printf 'mine\n' > out/tree/docs/b.md
  mkdir out/tree/docs/sub && printf 'mine\n' > out/tree/docs/sub/c.txt
  snapshot out > before.txt
  on_terminal "$answers" "$qra" extract -C out --passphrase-file pass a.qra.exe tree/docs > terminal.txt
  got=$?
  check "answers '$answers': exit $status (got $got)" test "$got" = "$status"
  check "answers '$answers': asked as unzip asks" grep -qF "Replace 'out/tree/docs/a.txt'? [y]es, [n]o, [A]ll, [N]one, [r]ename: " terminal.txt
  for f in a.txt:"$a_txt" b.md:"$b_md" sub/c.txt:"$c_txt"; do
    check "answers '$answers': ${f%%:*} says '${f#*:}'" test "$(cat "out/tree/docs/${f%%:*}" 2>/dev/null)" = "${f#*:}"
  done
  [ "$says" = - ] || check "answers '$answers': shows '$says'" grep -qF -- "$says" terminal.txt
  [ "$answers" = "${answers#r|../}" ] ||
    check "answers '$answers': '..' refused" grep -qF "'../escape.txt' cannot be written in the output folder" terminal.txt
  [ "$status" = 0 ] || check "answers '$answers': the folder is as it was" unchanged
done <<TABLE
y|n|y@0@archive a@mine@archive c@-
n|y|n@0@mine@archive b@mine@-
A@0@archive a@archive b@archive c@-
N@0@mine@mine@mine@3 existing files kept
n|A@0@mine@archive b@archive c@-
yes|N@0@archive a@mine@mine@-
x|y|n|n@0@archive a@mine@mine@answer y, n, A, N or r
r|renamed.txt|n|n@0@mine@mine@mine@-
r|../escape.txt|r|tree/docs/b.md|r|tree/docs/new.txt|N@0@mine@mine@mine@'tree/docs/b.md' exists too
y|@1@mine@mine@mine@no answer; nothing was extracted
@1@mine@mine@mine@no answer; nothing was extracted
TABLE
fresh
on_terminal 'r|tree/docs/renamed.txt' "$qra" extract -C out --passphrase-file pass a.qra.exe tree/docs/a.txt > terminal.txt
check "renamed: exit 0" test $? = 0
check "renamed: the archive's file under the new name" test "$(cat out/tree/docs/renamed.txt)" = "archive a"
check "renamed: the user's file kept" test "$(cat out/tree/docs/a.txt)" = mine
fresh
on_terminal 'r|tree/docs/renamed.txt' "$qra" extract -C out --passphrase-file pass late.qra.exe > terminal.txt
check "renamed, then damaged: exit 1" test $? = 1
check "renamed, then damaged: it was asked" grep -q 'new name: ' terminal.txt
check "renamed, then damaged: the folder is as it was" unchanged
# Standard input that is not a terminal keeps the refusal even with a terminal for output.
fresh
on_terminal '' bash -c "'$qra' extract -C out --passphrase-file pass a.qra.exe </dev/null" > terminal.txt
check "no terminal for input: refused (exit 1)" test $? = 1
check "no terminal for input: nothing asked" bash -c "! grep -q 'Replace' terminal.txt"

# list and test with members; the listing forms for scripts.
"$qra" list --passphrase-file pass a.qra.exe tree/docs > names.txt
check "list a folder member" test "$(tr '\n' ' ' < names.txt)" = "tree/docs/ tree/docs/a.txt tree/docs/b.md tree/docs/sub/ tree/docs/sub/c.txt "
check "list a pattern" test "$("$qra" list --passphrase-file pass a.qra.exe 'tree/*/*.md')" = tree/docs/b.md
check "list -l a member" bash -c "'$qra' list -l --passphrase-file pass a.qra.exe tree/bin | grep -q '200000 bytes\|^ *200000  tree/bin/x.bin'"
check "list no match: exit 1" test "$("$qra" list --passphrase-file pass a.qra.exe nosuch >/dev/null 2>&1; echo $?)" = 1
check "test a member" bash -c "'$qra' test --passphrase-file pass a.qra.exe tree/docs | grep -q 'a.qra.exe: OK'"
check "test no match: exit 1" test "$("$qra" test --passphrase-file pass a.qra.exe tree/nosuch >/dev/null 2>&1; echo $?)" = 1
check "test a member of a damaged archive: exit 1" test "$("$qra" test --passphrase-file pass late.qra.exe tree/docs >/dev/null 2>&1; echo $?)" = 1

# Exact names: a newline, a tab and a quote in names (an archive from elsewhere may hold them).
names=("odd/" "odd/line$'\n'break" "odd/tab$'\t'\"q\"" "odd/plain.txt")
"$archive_of_names" names.qra.exe stub.exe 'pass phrase' "odd/" "$(printf 'odd/line\nbreak')" "$(printf 'odd/tab\t"q"')" odd/plain.txt
check "plain list escapes for the terminal" test "$("$qra" list --passphrase-file pass names.qra.exe | sed -n 2p)" = 'odd/line\x0abreak'
check "list -0: exact names, folders with '/'" cmp <("$qra" list -0 --passphrase-file pass names.qra.exe) \
  <(printf 'odd/\0odd/line\nbreak\0odd/tab\t"q"\0odd/plain.txt\0')
"$qra" list --json --passphrase-file pass names.qra.exe > listing.json
check "list --json: exact names, types and sizes" python3 -c '
import json, sys
got = json.load(open("listing.json"))
want = [{"name": "odd", "type": "folder", "size": 0},
        {"name": "odd/line\nbreak", "type": "file", "size": 0},
        {"name": "odd/tab\t\"q\"", "type": "file", "size": 0},
        {"name": "odd/plain.txt", "type": "file", "size": 0}]
sys.exit(got != want)'
"$qra" list --json --passphrase-file pass a.qra.exe tree/bin > listing.json
check "list --json with a member" python3 -c '
import json, sys
sys.exit(json.load(open("listing.json")) != [{"name": "tree/bin", "type": "folder", "size": 0},
         {"name": "tree/bin/x.bin", "type": "file", "size": 200000}])'
check "list --json of nothing chosen fails" test "$("$qra" list --json --passphrase-file pass a.qra.exe x >/dev/null 2>&1; echo $?)" = 1

finish
