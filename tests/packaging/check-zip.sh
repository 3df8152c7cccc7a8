#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Windows ZIP from a Windows build tree into a scratch folder and
# checks that it holds exactly the two programs, the licence and the README,
# in one folder named after the package. Usage: check-zip.sh BUILD_DIR
set -euo pipefail
build_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cpack --config "$build_dir/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log"; exit 1; }
zip=$(ls "$scratch"/zorvane-*-windows-x64.zip)
folder=$(basename "$zip" .zip)
listed=$(cd "$scratch" && cmake -E tar tf "$zip" | grep -v '/$' | LC_ALL=C sort)
expected=$(printf '%s\n' "$folder/LICENSE.txt" "$folder/README.txt" "$folder/zorvane-find.exe" "$folder/zorvane.exe" | LC_ALL=C sort)
if [[ $listed != "$expected" ]]; then
  echo "the ZIP holds:"; echo "$listed"
  echo "expected:"; echo "$expected"
  exit 1
fi
# Both programs carry their manifest (type 24) and version (16); the window
# also its icon (group icon, 14), which Explorer shows. The licence is the
# whole text.
mkdir "$scratch/out"
(cd "$scratch/out" && cmake -E tar xf "$zip")
resources() { wrestool -l "$scratch/out/$folder/$1" | sed -n 's/^--type=\([0-9]*\).*/\1/p' | sort -un | tr '\n' ' '; }
for program in zorvane.exe zorvane-find.exe; do
  types=" $(resources "$program")"
  for type in 16 24; do
    [[ $types == *" $type "* ]] || { echo "$program lacks resource type $type (has:$types)"; exit 1; }
  done
done
[[ " $(resources zorvane.exe)" == *" 14 "* ]] || { echo "zorvane.exe has no icon"; exit 1; }
cmp -s "$scratch/out/$folder/LICENSE.txt" "$(dirname "$0")/../../LICENSE" || { echo "LICENSE.txt differs from LICENSE"; exit 1; }
echo "the ZIP holds:"; echo "$listed"
