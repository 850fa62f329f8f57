#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from what clang-format makes of it with the
# repository's .clang-format (clang-format 14, as scripts/setup.sh installs it), and names the
# file and its first differing lines. Mend with: clang-format-14 -i FILE
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
format=$(command -v clang-format-14 || command -v clang-format) ||
  { echo "check-format: clang-format-14 is not installed (bash scripts/setup.sh)" >&2; exit 2; }
cd "$root"
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
"$format" --dry-run -Werror "${files[@]}"
echo "check-format: ${#files[@]} files as .clang-format has them"
