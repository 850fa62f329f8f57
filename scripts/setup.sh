#!/usr/bin/env bash
# Installs, from Debian's packages, everything the builds and tests need.
# Quick and quiet when everything is already there.
set -euo pipefail

packages=(
  cmake g++ make zlib1g-dev googletest nettle-dev libbenchmark-dev libssl-dev
  g++-mingw-w64-i686-posix g++-mingw-w64-i686-win32 mingw-w64-i686-dev binutils-mingw-w64-i686 libz-mingw-w64-dev
  wine wine32:i386 xvfb xdotool x11-utils imagemagick file
  # the Japanese locale: Wine's ANSI code page follows LANG (932 for ja_JP.UTF-8), and a
  # Japanese font for its dialogs, whose wider glyphs the labels must fit
  locales-all fonts-ipafont-gothic
  # the sanitizer and fuzz builds: clang, its sanitizer and libFuzzer runtimes, the symbolizer,
  # and what a 32-bit (-m32) build of the fuzz targets links against
  clang libclang-rt-14-dev llvm libc6-dev-i386 lib32stdc++-12-dev lib32z1-dev linux-libc-dev:i386
  # the Debian package of qra (dpkg-deb, dpkg-shlibdeps), the check of its manual page, and
  # Debian's own check of the package (tests/tools/qra_package_test.sh)
  dpkg-dev man-db lintian
  # the qra suites' helpers: the terminal question is answered through python3's pty module
  python3
  # the formatting check (scripts/check-format.sh): one version, so every machine formats alike
  clang-format-14
  # the order of a run's flushes and deletions, traced (tests/tools/qra_journal_test.sh)
  strace
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "setup: done"
