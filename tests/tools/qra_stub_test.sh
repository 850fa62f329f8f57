#!/usr/bin/env bash
# The program qra puts in front of an archive: only ZEMqra's own Windows program, from --stub,
# from qra's installation or, for a build tree's qra, from the program build beside it; never
# from a path of the machine qra was built on. Anything else is refused and nothing is written.
# Usage: qra_stub_test.sh QRA MAKE_STUB_IMAGE   (the second writes a stand-in for the program)
set -u
qra=$(realpath "${1:?usage: qra_stub_test.sh QRA MAKE_STUB_IMAGE}")
make_stub=$(realpath "${2:?usage: qra_stub_test.sh QRA MAKE_STUB_IMAGE}")
source "$(dirname "$0")/check_steps.sh"

cd "$work"
mkdir -p tree/docs && cp /usr/share/common-licenses/GPL-3 tree/docs/
printf 'stub passphrase\n' > pass && chmod 600 pass
"$make_stub" stub.exe
"$make_stub" other-product.exe --product Notepad
"$make_stub" library.exe --library
"$make_stub" console.exe --console
"$make_stub" x64.exe --machine 0x8664
"$make_stub" no-version.exe --no-version
printf 'MZ stub\n' > mz-text.exe
head -c 700 stub.exe > cut.exe

# create refuses STUB with REASON, exit 1, and writes neither OUT nor OUT.partial.
refused() {  # refused DESCRIPTION REASON QRA-ARGUMENTS...
  local what=$1 reason=$2; shift 2
  rm -f refused.qra.exe refused.qra.exe.partial
  "$@" >/dev/null 2>stderr.txt; local status=$?
  check "$what is refused (status $status)" test "$status" = 1
  check "$what: the message says '$reason'" grep -qF "$reason" stderr.txt
  check "$what: nothing written" test ! -e refused.qra.exe -a ! -e refused.qra.exe.partial
}
while IFS='|' read -r stub reason; do
  refused "--stub $stub" "'$stub' is not ZEMqra's Windows program ($reason)" \
    "$qra" create -o refused.qra.exe --stub "$stub" --iterations 5 --passphrase-file pass tree
done <<TABLE
/etc/passwd|not a Windows executable
$qra|not a Windows executable
mz-text.exe|not a Windows executable
cut.exe|it carries no version information
other-product.exe|its version information names another product
no-version.exe|it carries no version information
library.exe|a library, not a program
console.exe|a console program
x64.exe|not a 32-bit x86 Windows program
TABLE
check "the message says what to give instead" grep -qF 'give ZEMqra.exe or ZEMqra-stop.exe' stderr.txt
check "--stub with the program is taken" \
  "$qra" create -o taken.qra.exe --stub stub.exe --iterations 5 --passphrase-file pass tree
check "the archive starts with it" cmp -n "$(stat -c %s stub.exe)" stub.exe taken.qra.exe

# Installed (PREFIX/bin/qra): PREFIX/share/zemqra only, checked as --stub is.
mkdir -p prefix/bin prefix/share/zemqra
cp "$qra" prefix/bin/qra
cp mz-text.exe prefix/share/zemqra/ZEMqra.exe
refused "an installed stub that is not the program" \
  "'$work/prefix/share/zemqra/ZEMqra.exe' is not ZEMqra's Windows program" \
  prefix/bin/qra create -o refused.qra.exe --iterations 5 --passphrase-file pass tree

# Copied or installed without its stub, qra looks in its own installation only: not in the
# build tree it was built in, wherever that is.
mkdir -p lone/bin && cp "$qra" lone/bin/qra
refused "a qra without an installed stub" \
  "no Windows program to put in front of the archive (looked for $work/lone/share/zemqra/ZEMqra.exe)" \
  lone/bin/qra create -o refused.qra.exe --iterations 5 --passphrase-file pass tree

# A build tree's qra finds the program build from its own folder, through the file its build
# wrote beside it: moved along with the tree, it still does.
self_folder=$(dirname "$qra")
check "the build names its stub folder relative to qra" \
  bash -c "test -s '$self_folder/build-tree-stub-folder' && ! grep -q '^/' '$self_folder/build-tree-stub-folder'"
mkdir -p moved/native/tools/qra moved/program/shell
cp "$qra" moved/native/tools/qra/
printf '../../../program/shell\n' > moved/native/tools/qra/build-tree-stub-folder
cp stub.exe moved/program/shell/ZEMqra.exe && printf 'built' >> moved/program/shell/ZEMqra.exe
check "a build tree's qra takes the program build's stub" \
  moved/native/tools/qra/qra create -o built.qra.exe --iterations 5 --passphrase-file pass tree
check "the archive starts with the program build's stub" \
  cmp -n "$(stat -c %s moved/program/shell/ZEMqra.exe)" moved/program/shell/ZEMqra.exe built.qra.exe

finish
