#!/usr/bin/env bash
# The Debian package as a user gets it: unpacked into a scratch root, its qra makes an archive
# with the packaged stub (no --stub), lists it and extracts it, run from another folder.
# Usage: qra_package_test.sh PACKAGE.deb
set -u
package=$(realpath "${1:?usage: qra_package_test.sh PACKAGE.deb}")
source "$(dirname "$0")/check_steps.sh"

root="$work/root"
check "the package unpacks" dpkg-deb -x "$package" "$root"
qra="$root/usr/bin/qra"
for file in usr/bin/qra usr/share/zemqra/ZEMqra.exe usr/share/zemqra/ZEMqra-stop.exe \
            usr/share/man/man1/qra.1.gz usr/share/bash-completion/completions/qra \
            usr/share/doc/zemqra/copyright usr/share/doc/zemqra/changelog.gz; do
  check "the package holds /$file" test -s "$root/$file"
done
check "the manual page reads" bash -c "man -l '$root/usr/share/man/man1/qra.1.gz' | grep -q 'qra create'"
check "the package's version is qra's" \
  test "$("$qra" --version)" = "qra (ZEMqra) $(dpkg-deb -f "$package" Version)"
# lintian, as Debian checks a package: no errors (its warnings are shown, not counted).
lintian --fail-on error --allow-root "$package" > "$work/lintian.txt" 2>&1
check "lintian finds no errors" test $? = 0
grep -E '^[EW]:' "$work/lintian.txt"
check "the changelog's latest entry is the package's version" \
  bash -c "zcat '$root/usr/share/doc/zemqra/changelog.gz' | head -n 1 | grep -qF '($(dpkg-deb -f "$package" Version))'"
check "the package names qra's libraries" bash -c "dpkg-deb -f '$package' Depends | grep -q libc6"
checkout=$(cd "$(dirname "$0")/../.." && pwd)
check "no packaged binary names the checkout it was built in" \
  bash "$(dirname "$0")/build_paths_test.sh" "$checkout" "$checkout/build" "$qra" \
       "$root/usr/share/zemqra/ZEMqra.exe" "$root/usr/share/zemqra/ZEMqra-stop.exe"
# A mark on the packaged stub shows the archive was made with it, not with a build tree's.
printf 'packaged' >> "$root/usr/share/zemqra/ZEMqra.exe"

mkdir -p "$work/home/photos/2026" "$work/somewhere/else"
cp /usr/share/common-licenses/GPL-3 "$work/home/photos/2026/"
head -c 100000 /dev/urandom > "$work/home/photos/raw.bin"
printf 'packaged passphrase\n' > "$work/home/pass"
cd "$work/somewhere/else"
check "installed qra create, no --stub" \
  "$qra" create -o ../photos.qra.exe --iterations 100 --passphrase-file ../../home/pass ../../home/photos
check "the archive starts with the packaged stub" cmp -n "$(stat -c %s "$root/usr/share/zemqra/ZEMqra.exe")" \
  "$root/usr/share/zemqra/ZEMqra.exe" ../photos.qra.exe
check "installed qra list" \
  bash -c "'$qra' list --passphrase-file ../../home/pass ../photos.qra.exe | grep -qx 'photos/2026/GPL-3'"
check "installed qra extract" \
  "$qra" extract -C "$work/out" --passphrase-file ../../home/pass ../photos.qra.exe
check "extracted as packed" diff -r "$work/home/photos" "$work/out/photos"

# Without its stub, the packaged qra says where it looked and makes nothing: it has no other
# place to take a program from.
mv "$root/usr/share/zemqra/ZEMqra.exe" "$work/aside.exe"
"$qra" create -o ../lone.qra.exe --iterations 100 --passphrase-file ../../home/pass \
  ../../home/photos 2>"$work/lone.txt"
check "the packaged qra without its stub fails (status $?)" test $? = 1
check "it names the one place it looked" \
  grep -qF "(looked for $root/usr/share/zemqra/ZEMqra.exe)" "$work/lone.txt"
check "it wrote nothing" test ! -e ../lone.qra.exe -a ! -e ../lone.qra.exe.partial

finish
