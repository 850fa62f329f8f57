#!/usr/bin/env bash
# Builds the Debian package build/zemqra_VERSION_ARCH.deb: qra from the native build, the
# Windows program's ZEMqra.exe and ZEMqra-stop.exe from the program build (qra's default stubs,
# in /usr/share/zemqra), the manual page qra(1), qra's bash completion, and the copyright file,
# changelog and control fields of packaging/debian/.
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
doc="$stage/usr/share/doc/zemqra"
mkdir -p "$doc"
cp "$root/README.md" "$doc/README.md"
cp "$root/packaging/debian/copyright" "$doc/copyright"
# A native package: its changelog is changelog.gz, and its latest entry is this version.
changelog_version=$(sed -n '1s/^zemqra (\(.*\)) .*/\1/p' "$root/packaging/debian/changelog")
if [ "$changelog_version" != "$version" ]; then
  echo "package.sh: packaging/debian/changelog starts at $changelog_version, not $version" >&2
  exit 1
fi
gzip -9n < "$root/packaging/debian/changelog" > "$doc/changelog.gz"

# The shared libraries qra needs, as Debian names them.
shlibs=$(mktemp -d)
trap 'rm -rf "$shlibs"' EXIT
mkdir "$shlibs/debian"
printf 'Source: zemqra\n\nPackage: zemqra\nArchitecture: any\n' > "$shlibs/debian/control"
depends=$(cd "$shlibs" && dpkg-shlibdeps -O "$stage/usr/bin/qra" 2>/dev/null |
          sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "package.sh: dpkg-shlibdeps named no libraries for qra" >&2; exit 1; }

# The fixed fields from packaging/debian/control, with the ones of this build after Package.
{
  sed -n '1p' "$root/packaging/debian/control"
  printf 'Version: %s\nArchitecture: %s\nInstalled-Size: %s\nDepends: %s\n' "$version" "$arch" \
    "$(du -sk --exclude=DEBIAN "$stage" | cut -f1)" "$depends"
  sed '1d' "$root/packaging/debian/control"
} > "$stage/DEBIAN/control"

package="$root/build/zemqra_${version}_${arch}.deb"
dpkg-deb --root-owner-group --build "$stage" "$package" >/dev/null
echo "$package"
