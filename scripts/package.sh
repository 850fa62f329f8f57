#!/usr/bin/env bash
# Builds the Debian package build/zemqra_VERSION_ARCH.deb: qra from the native build, the
# Windows program's ZEMqra.exe and ZEMqra-stop.exe from the program build (qra's default stubs,
# in /usr/share/zemqra), and the manual page qra(1).
#   scripts/package.sh
# Install it with: sudo apt install ./build/zemqra_*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh" native
bash "$root/scripts/build.sh" program

version=$(sed -n 's/.*define ZEMQRA_VERSION_TEXT "\(.*\)".*/\1/p' "$root/resources/version.h")
arch=$(dpkg --print-architecture)
stage="$root/build/package"
rm -rf "$stage"
mkdir -p "$stage/DEBIAN"
DESTDIR="$stage" cmake --install "$root/build/native" --prefix /usr --strip >/dev/null
gzip -9n "$stage/usr/share/man/man1/qra.1"
mkdir -p "$stage/usr/share/doc/zemqra"
cp "$root/README.md" "$stage/usr/share/doc/zemqra/README.md"

# The shared libraries qra needs, as Debian names them.
shlibs=$(mktemp -d)
trap 'rm -rf "$shlibs"' EXIT
mkdir "$shlibs/debian"
printf 'Source: zemqra\n\nPackage: zemqra\nArchitecture: any\n' > "$shlibs/debian/control"
depends=$(cd "$shlibs" && dpkg-shlibdeps -O "$stage/usr/bin/qra" 2>/dev/null |
          sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "package.sh: dpkg-shlibdeps named no libraries for qra" >&2; exit 1; }

cat > "$stage/DEBIAN/control" <<CONTROL
Package: zemqra
Version: $version
Architecture: $arch
Maintainer: ZEMqra developers <zemqra@localhost>
Installed-Size: $(du -sk --exclude=DEBIAN "$stage" | cut -f1)
Depends: $depends
Section: utils
Priority: optional
Description: self-decrypting archives for Windows, made and opened from Linux
 qra makes, lists, tests and extracts ZEMqra archives: encrypted, compressed
 files and folders behind a small Windows program that opens them. The package
 holds qra, its manual page and both forms of the Windows program (ZEMqra.exe,
 the default, and ZEMqra-stop.exe).
CONTROL

package="$root/build/zemqra_${version}_${arch}.deb"
dpkg-deb --root-owner-group --build "$stage" "$package" >/dev/null
echo "$package"
