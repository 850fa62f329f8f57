#!/usr/bin/env bash
# Sets up the machine, builds both flavours and shows what was built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" native >/dev/null
bash "$root/scripts/build.sh" windows >/dev/null
echo "Built:"
find "$root/build/native" "$root/build/windows" -maxdepth 3 -type f \( -name '*.exe' -o -perm -u+x \) \
  -not -path '*/CMakeFiles/*' -not -path '*/wineprefix/*' -not -name '*.sh' | sort | sed "s|$root/||"
