#!/usr/bin/env bash
# No built binary carries a path of the machine it was built on: a binary that names its
# checkout or build folder would reach for it wherever it is installed.
# Usage: build_paths_test.sh SOURCE_DIR BUILD_DIR BINARY...   (one not built is skipped)
set -u
source_dir=$(realpath "${1:?usage: build_paths_test.sh SOURCE_DIR BUILD_DIR BINARY...}")
build_dir=$(realpath "${2:?usage: build_paths_test.sh SOURCE_DIR BUILD_DIR BINARY...}")
shift 2
source "$(dirname "$0")/check_steps.sh"

checked=0
for binary in "$@"; do
  [ -e "$binary" ] || { echo "skipped (not built): $binary"; continue; }
  checked=$((checked + 1))
  for folder in "$source_dir" "$build_dir"; do
    # As 8-bit text and as UTF-16LE, the Windows executables' wide strings.
    check "$binary names no '$folder'" \
      bash -c "! { strings -a '$binary'; strings -a -el '$binary'; } | grep -qF '$folder'"
  done
done
check "at least one binary was looked at" test "$checked" -gt 0
finish
