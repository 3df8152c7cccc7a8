#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the real program RUNS times, each time on a new virtual screen
# (Xvfb) together with a window manager (openbox) that is itself only
# starting, and checks each time that the window's outer frame ends up
# centred on the screen: however late the window manager frames the
# window, the frame is what gets centred.
# Usage: tests/ui/centring-probe.sh PROGRAM [RUNS]   (default: 8 runs)
# Needs xvfb, openbox, xdotool and x11-utils (scripts/setup installs
# them); exits 77 (skipped) without them.
set -euo pipefail
program=$(realpath -e -- "$1")
runs=${2:-8}

for tool in Xvfb openbox xdotool xprop xwininfo xdpyinfo; do
  if ! command -v "$tool" >/dev/null; then
    echo "centring-probe: $tool is missing (scripts/setup installs it)" >&2
    exit 77
  fi
done

screen_width=800
screen_height=600

pids=()
# The program, the window manager, then the screen they are on.
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  pids=()
}
scratch=$(mktemp -d)
trap 'cleanup; rm -rf "$scratch"' EXIT

# Polls the condition every 20 ms for at most 30 s.
wait_for() {
  local tries
  for tries in $(seq 1500); do
    if "$@"; then
      return 0
    fi
    sleep 0.02
  done
  return 1
}

# The virtual screen takes connections.
server_answers() {
  xdpyinfo >/dev/null 2>&1
}

wm_owns_screen() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

window=
find_window() {
  window=$(xdotool search --onlyvisible --name '^Zorvanev1\.2$' 2>/dev/null | head -n 1 || true)
  [[ -n $window ]]
}

# The outer frame: the client's place and size plus the frame extents the
# window manager announces (left, right, top, bottom).
frame=
read_frame() {
  local info x y width height extents left right top bottom
  info=$(xwininfo -id "$window" 2>/dev/null) || return 1
  extents=$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //; s/,//gp')
  [[ -n $extents ]] || return 1
  read -r left right top bottom <<<"$extents"
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  width=$(sed -n 's/^ *Width: *//p' <<<"$info")
  height=$(sed -n 's/^ *Height: *//p' <<<"$info")
  frame="$((x - left)) $((y - top)) $((width + left + right)) $((height + top + bottom))"
}

# Framed, and the frame has stayed where it is for a second: the window
# manager and the program are done placing it.
steady=0
settled() {
  local previous=$frame
  read_frame || return 1
  if [[ $frame != "$previous" ]]; then
    steady=0
    return 1
  fi
  steady=$((steady + 1))
  ((steady >= 50))
}

start_window_manager() {
  openbox --sm-disable >/dev/null 2>"$scratch/openbox.log" &
  pids+=($!)
  if ! wait_for wm_owns_screen; then
    echo "centring-probe: run $run: openbox did not start:" >&2
    cat "$scratch/openbox.log" >&2
    return 2
  fi
}

# On a sanitizer build: libxkbcommon-x11 copies X atom names with strndup from
# buffers that end without a NUL, which strict string checks take for an
# overflow before the window exists (as in atspi-probe.sh).
asan_options=${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0

program_pid=
start_program() {
  (cd /tmp && ASAN_OPTIONS=$asan_options QT_QPA_PLATFORM=xcb exec "$program") &
  program_pid=$!
  pids+=($!)
}

program_running() {
  kill -0 "$program_pid" 2>/dev/null
}

# The window is up, or will never be: the program has ended.
window_or_end() {
  find_window || ! program_running
}

# The window never showed: the program's fault (1) while it runs on. When
# it has ended (under load, now and then, Qt finds no connection to a screen
# that answers a moment later), the start says nothing about centring and
# is made again (2); a program that cannot start at all still fails three
# times.
window_missing() {
  if ! program_running; then
    echo "centring-probe: run $1: the program ended before its window appeared" >&2
    return 2
  fi
  echo "centring-probe: run $1: the window did not appear" >&2
  return 1
}

# One start on a new screen: status 0 when the frame ends up centred, 1
# when it does not or the window never shows, 2 when the screen or the
# window manager could not be started or the program ended before its
# window showed (nothing said about centring).
start_once() {
  local run=$1 left top width height want_left want_top
  : >"$scratch/display"
  # The server picks a free display itself and writes its number.
  Xvfb -displayfd 3 -screen 0 "${screen_width}x${screen_height}x24" -dpi 96 -nolisten tcp \
    3>"$scratch/display" >/dev/null 2>"$scratch/xvfb.log" &
  pids+=($!)
  display_ready() { [[ -s $scratch/display ]]; }
  if ! wait_for display_ready; then
    echo "centring-probe: run $run: Xvfb did not start:" >&2
    cat "$scratch/xvfb.log" >&2
    return 2
  fi
  export DISPLAY=:$(head -n 1 "$scratch/display")
  if ! wait_for server_answers; then
    echo "centring-probe: run $run: Xvfb on $DISPLAY takes no connections:" >&2
    cat "$scratch/xvfb.log" >&2
    return 2
  fi

  # Both at once, one just after the other, in turns: the window manager
  # first and the program as soon as the window manager has claimed the
  # screen (it is still setting itself up then), or the program first and
  # the window manager as soon as the window is up, which the window
  # manager then frames where it stands. (Started at the very same moment,
  # openbox can lose the program's first requests to its own start-up and
  # never map the window at all.)
  if ((run % 2)); then
    start_window_manager || return
    start_program
    wait_for window_or_end && [[ -n $window ]] || { window_missing "$run"; return; }
  else
    start_program
    wait_for window_or_end && [[ -n $window ]] || { window_missing "$run"; return; }
    start_window_manager || return
  fi
  frame=
  steady=0
  if ! wait_for settled; then
    echo "centring-probe: run $run: the window was never framed, or never stayed put (last: ${frame:-no frame})" >&2
    return 1
  fi

  read -r left top width height <<<"$frame"
  want_left=$(((screen_width - width) / 2))
  want_top=$(((screen_height - height) / 2))
  ((want_left >= 0)) || want_left=0
  ((want_top >= 0)) || want_top=0
  if ((left != want_left || top != want_top)); then
    echo "centring-probe: run $run: the frame (${width}x${height}) is at $left,$top, not at the centre $want_left,$want_top" >&2
    return 1
  fi
  echo "centring-probe: run $run: the frame (${width}x${height}) is centred at $left,$top"
}

# A start whose screen or window manager did not come up, or whose program
# ended before its window showed, says nothing about centring: it is made
# again, up to three times.
failed=0
for run in $(seq "$runs"); do
  for attempt in 1 2 3; do
    status=0
    start_once "$run" || status=$?
    cleanup
    ((status == 2)) || break
  done
  ((status == 0)) || failed=$((failed + 1))
done
if ((failed > 0)); then
  echo "centring-probe: the frame was not centred in $failed of $runs starts" >&2
  exit 1
fi
echo "centring-probe: the frame was centred in all $runs starts"
