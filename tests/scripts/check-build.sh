#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/build on a small stand-in project (no compiler needed): it fails
# whenever CMake fails, and a checkout copied elsewhere together with its
# build folder is configured afresh and builds its own sources, not the
# ones it was copied from.
set -euo pipefail
# The stand-in checkouts build into their own build/, whatever folder the
# run that started this test builds into.
unset ZORVANE_BUILD_DIR
build_script=$(realpath -- "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0

# A checkout with scripts/build and a project whose one target writes the
# source folder it was built from, and the value of an option, into a file.
make_checkout() {
  mkdir -p "$1/scripts"
  cp "$build_script" "$1/scripts/build"
  cat > "$1/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(StandIn NONE)
option(ZORVANE_STAND_IN_OPTION "an option the first configure sets" OFF)
add_custom_target(built_from ALL
  COMMAND ${CMAKE_COMMAND} -E echo "${CMAKE_SOURCE_DIR} ${ZORVANE_STAND_IN_OPTION} ${ZORVANE_WERROR}" > built-from.txt
  VERBATIM)
CMAKE
}
break_project() { echo 'message(FATAL_ERROR "this project is broken")' >> "$1/CMakeLists.txt"; }
built_from() { cat "$1/build/built-from.txt" 2>/dev/null || echo "(nothing built)"; }

# expect NAME WANTED-STATUS COMMAND...: WANTED-STATUS is 0 or "fails".
expect() {
  local name=$1 wanted=$2 got=0
  shift 2
  "$@" > "$scratch/$name.log" 2>&1 || got=$?
  if [[ $wanted == 0 && $got -ne 0 ]] || [[ $wanted == fails && $got -eq 0 ]]; then
    echo "$name: scripts/build exited $got, expected ${wanted/fails/non-zero}"
    sed 's/^/  | /' "$scratch/$name.log"
    status=1
  fi
}
expect_built_from() {
  local name=$1 checkout=$2 wanted=$3
  [[ $(built_from "$checkout") == "$wanted" ]] ||
    { echo "$name: built $(built_from "$checkout"), expected $wanted"; status=1; }
}

# A first configure that fails.
make_checkout "$scratch/broken"
break_project "$scratch/broken"
expect first-configure-fails fails "$scratch/broken/scripts/build"

# A good project, configured with an option, then built again unchanged.
make_checkout "$scratch/first"
expect first-build 0 "$scratch/first/scripts/build" -DZORVANE_STAND_IN_OPTION=ON
expect_built_from first-build "$scratch/first" "$scratch/first ON ON"
expect second-build 0 "$scratch/first/scripts/build"

# Copied with its build folder: configured afresh for the copy, with the
# option of the first configure, and built from the copy's sources.
cp -a "$scratch/first" "$scratch/copy"
rm -f "$scratch/copy/build/built-from.txt"
expect copied 0 "$scratch/copy/scripts/build"
expect_built_from copied "$scratch/copy" "$scratch/copy ON ON"
grep -q "configured for the sources in $scratch/first" "$scratch/copied.log" ||
  { echo "copied: no word that the build folder was made for $scratch/first"; status=1; }

# Copied, and the copy's project broken: the fresh configure fails.
cp -a "$scratch/first" "$scratch/broken-copy"
break_project "$scratch/broken-copy"
expect broken-copy fails "$scratch/broken-copy/scripts/build"

# Configured, then broken: the configure that the build runs again fails.
break_project "$scratch/first"
expect broken-after-configure fails "$scratch/first/scripts/build"

((status == 0)) && echo "scripts/build fails when CMake fails and builds a copied checkout from its own sources"
exit $status
