#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the real program on a virtual screen (Xvfb, openbox) in a D-Bus
# session of its own with Qt's AT-SPI bridge on, expands the root of the
# directory tree with the keyboard as a user would (xdotool), and prints the
# tree's rows as an AT-SPI client sees them (tests/ui/atspi_probe.py).
# Fails when the client does not see the root and every directory below it,
# in the tree's order, as tree items. Meanwhile a listener (the same client)
# follows the events a screen reader follows a tree by; fails unless a
# click leaves the focus on the row clicked, and "+", "-", Enter, a double
# click and "*" each announce the row's expanded state and the rows that
# came or went.
# Usage: tests/ui/atspi-probe.sh [PROGRAM]   (default: $ZORVANE_BUILD_DIR or
#                                             build, src/app/zorvane)
# Needs xvfb, xauth, openbox, xdotool, x11-utils, dbus-daemon, at-spi2-core,
# python3-gi and gir1.2-atspi-2.0 (scripts/setup installs them); exits 77
# (skipped) without them.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=${1:-${ZORVANE_BUILD_DIR:-$here/../../build}/src/app/zorvane}
program=$(realpath -e -- "$program")

for tool in xvfb-run dbus-run-session openbox xdotool xprop /usr/libexec/at-spi-bus-launcher; do
  if ! command -v "$tool" >/dev/null; then
    echo "atspi-probe: $tool is missing (scripts/setup installs it)" >&2
    exit 77
  fi
done
if ! /usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null; then
  echo "atspi-probe: python3-gi or gir1.2-atspi-2.0 is missing (scripts/setup installs them)" >&2
  exit 77
fi

if [[ -z ${ZORVANE_ATSPI_INNER:-} ]]; then
  export ZORVANE_ATSPI_INNER=1
  exec xvfb-run -a -s "-screen 0 800x600x24 -dpi 96" dbus-run-session -- "$0" "$program"
fi

pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
}
trap cleanup EXIT

openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    break
  fi
  sleep 0.1
done

# The tree opens at the root of the volume that holds the current directory.
start=/tmp
volume=$(df --output=target "$start" | tail -n 1)
# On a sanitizer build: libxkbcommon-x11 copies X atom names with strndup from
# buffers that end without a NUL, which strict string checks take for an
# overflow before the window exists; the program's own strings are checked by
# the offscreen tests.
asan_options=${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0
(cd "$start" && ASAN_OPTIONS=$asan_options QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 exec "$program") &
pids+=($!)

window=
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^Zorvanev1\.2$' 2>/dev/null | head -n 1 || true)
  [[ -n $window ]] && break
  sleep 0.1
done
if [[ -z $window ]]; then
  echo "atspi-probe: the window did not appear" >&2
  exit 1
fi
sleep 1

# The directories below the root as the tree orders them (as
# scripts/screenshot does): no links, no names beginning with a full stop,
# by the bytes of the names with A-Z lowered.
expected=$(
  printf '%s\n' "$volume"
  find "$volume" -mindepth 1 -maxdepth 1 -type d ! -name '.*' -printf '%f\n' |
    LC_ALL=C awk '{ key = $0; for (c = 65; c <= 90; c++) gsub(sprintf("%c", c), sprintf("%c", c + 32), key); print key "\t" $0 }' |
    LC_ALL=C sort | cut -f2-
)
rows=$(wc -l <<<"$expected")

events=$(mktemp)
stop=$(mktemp -u)
trap 'cleanup; rm -f "$events" "$stop"' EXIT
/usr/bin/python3 "$here/atspi_probe.py" listen 100 "$stop" >"$events" &
pids+=($!)
for _ in $(seq 100); do
  grep -q '^listening$' "$events" && break
  sleep 0.1
done
# The bridge learns of new listeners from the registry.
sleep 1

# Event lines: "event | type | role | name | detail1 | detail2".
mark=0
step() { mark=$(wc -l <"$events"); }
since_step() { tail -n +$((mark + 1)) "$events"; }
expect_event() {
  local pattern=$1 what=$2
  for _ in $(seq 50); do
    since_step | grep -Eq -- "$pattern" && return 0
    sleep 0.1
  done
  echo "atspi-probe: no event for $what; the events since the step before:" >&2
  since_step >&2
  exit 1
}
quoted() { sed -e 's/[][\\.^$*+?(){}|/]/\\&/g' <<<"$1"; }
root_row="tree item \| $(quoted "$volume")"
tree_name='tree \| 目录树'

# A click on the first row focuses the tree; the screen reader's focus ends
# on the row clicked, where the keys act, not on the tree as a whole.
step
xdotool mousemove --window "$window" 60 58 click 1
sleep 0.5
expect_event "object:state-changed:focused \| $root_row \| 1" "the focus on the clicked row"
last_focus=$(since_step | grep -E 'object:state-changed:focused \| .* \| 1 \| [0-9]+$' | tail -n 1)
if ! grep -Eq -- "\| $root_row \|" <<<"$last_focus"; then
  echo "atspi-probe: after a click on the root row the focus is on: $last_focus" >&2
  exit 1
fi

# "+" expands the root: its expanded state and the rows below it come.
step
xdotool key --window "$window" --delay 30 Home plus
expect_event "object:state-changed:expanded \| $root_row \| 1" "\"+\" (expanded)"
expect_event "object:row-inserted \| $tree_name \| 1 \| $((rows - 1))\$" "\"+\" (rows inserted)"
expect_event "object:children-changed:add \| $tree_name \| 1 " "\"+\" (children added)"
sleep 0.5

output=$(/usr/bin/python3 "$here/atspi_probe.py" 20 "$rows")
printf '%s\n' "$output"
seen=$(tail -n +2 <<<"$output" | awk -F' [|] ' '{ print $2 }')
if [[ $seen != "$expected" ]]; then
  echo "atspi-probe: the client does not see the rows the tree shows; expected:" >&2
  printf '%s\n' "$expected" >&2
  exit 1
fi
if [[ $(head -n 1 <<<"$output" | cut -d'|' -f1) != 'tree ' ]] ||
   tail -n +2 <<<"$output" | grep -vq '^tree item | '; then
  echo "atspi-probe: the tree is not a tree of tree items" >&2
  exit 1
fi
echo "atspi-probe: the client sees all $rows rows"

# "-" collapses it again, Enter opens it.
step
xdotool key --window "$window" minus
expect_event "object:state-changed:expanded \| $root_row \| 0" "\"-\" (expanded off)"
expect_event "object:state-changed:collapsed \| $root_row \| 1" "\"-\" (collapsed)"
expect_event "object:row-deleted \| $tree_name \| 1 \| $((rows - 1))\$" "\"-\" (rows deleted)"
expect_event "object:children-changed:remove \| $tree_name \| 1 " "\"-\" (children removed)"
step
xdotool key --window "$window" Return
expect_event "object:state-changed:expanded \| $root_row \| 1" "Enter (expanded)"
expect_event "object:row-inserted \| $tree_name \| 1 \| $((rows - 1))\$" "Enter (rows inserted)"

# A double click on a directory that has directories of its own, among the
# rows in view, opens it.
pick=
for index in 1 2 3 4 5; do
  name=$(sed -n "$((index + 1))p" <<<"$expected")
  [[ -n $name ]] || break
  if [[ -r "$volume/$name" && -x "$volume/$name" ]] &&
     [[ -n $(find "$volume/$name" -mindepth 1 -maxdepth 1 -type d ! -name '.*' -print -quit 2>/dev/null) ]]; then
    pick=$index
    break
  fi
done
if [[ -n $pick ]]; then
  name=$(sed -n "$((pick + 1))p" <<<"$expected")
  step
  xdotool mousemove --window "$window" 80 $((58 + 13 * pick)) click --repeat 2 --delay 80 1
  expect_event "object:state-changed:expanded \| tree item \| $(quoted "$name") \| 1" "a double click on $name (expanded)"
  expect_event "object:row-inserted \| $tree_name \| $((pick + 1)) \| " "a double click on $name (rows inserted)"
else
  echo "atspi-probe: no directory with sub-directories among the first rows; the double click is not tried"
fi

# "*" on the collapsed root opens it and every directory read below it.
step
xdotool key --window "$window" --delay 30 Home minus
expect_event "object:state-changed:expanded \| $root_row \| 0" "\"-\" on the root"
step
xdotool key --window "$window" asterisk
expect_event "object:state-changed:expanded \| $root_row \| 1" "\"*\" (expanded)"
expect_event "object:row-inserted \| $tree_name \| 1 \| " "\"*\" (rows inserted)"
touch "$stop"
echo "atspi-probe: the client hears the focus, the expanded states and the rows of every change"
