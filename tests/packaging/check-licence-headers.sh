#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source, script and CMake file of the repository names its licence
# in its first lines. Usage: check-licence-headers.sh REPOSITORY
set -euo pipefail
cd "$1"
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "not a git checkout: nothing to check"
  exit 77
fi
missing=0
while IFS= read -r -d '' file; do
  case $file in
    fuzz/corpus/*) continue ;;
    *.h|*.cpp|*.c|*.cmake|*.qss|*.py|*.sh|*/CMakeLists.txt|CMakeLists.txt|*.bash|*.fish|*.1|*.wxs|data/completions/*) ;;
    *) [[ -f $file ]] && head -c 2 "$file" | grep -q '^#!' || continue ;;
  esac
  if ! head -n 3 "$file" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later'; then
    echo "no licence line: $file"
    missing=1
  fi
done < <(git ls-files -z)
if ((missing)); then
  exit 1
fi
echo "every source names its licence"
