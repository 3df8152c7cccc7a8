#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window while a network share whose server is gone is mounted: in a
# mount namespace of its own, a FUSE file system that never answers
# (zorvane_dead_share_fs) is mounted at /mnt/zorvane-dead-share, on a
# scratch tmpfs laid over /mnt so that nothing outside is touched. Then
#  - the drive picker and the tree, offscreen (zorvane_dead_share_tests):
#    the picker lists the share at once as not ready, and choosing it, or
#    the share as a directory of the root's tree, gives the not-ready error
#    after a few seconds;
#  - the real program on a virtual screen (Xvfb, openbox): its window is
#    mapped within a few seconds, with the share never answering.
# The screen and its window manager run outside the namespace (a desktop's
# own programs that look at every mount would wait for the share too).
# Everything it starts is ended, and the share and the scratch /mnt
# unmounted, however it ends.
# Usage: tests/ui/dead-share-probe.sh PROGRAM SHARE_FS PICKER_TESTS
# Needs root, /dev/fuse, unshare, fuse3, xvfb, openbox, xdotool and
# x11-utils (scripts/setup installs the packages); exits 77 (skipped), with
# the reason, when it cannot make the mount.
set -euo pipefail
program=$(realpath -e -- "$1")
share_fs=$(realpath -e -- "$2")
picker_tests=$(realpath -e -- "$3")
share=/mnt/zorvane-dead-share

skip() {
  echo "dead-share-probe: skipped: $*" >&2
  exit 77
}

# Polls the condition every 20 ms for at most `$1` seconds.
wait_for() {
  local seconds=$1 tries
  shift
  for tries in $(seq $((seconds * 50))); do
    if "$@"; then
      return 0
    fi
    sleep 0.02
  done
  return 1
}

if [[ -z ${ZORVANE_DEAD_SHARE_INNER:-} ]]; then
  [[ $(id -u) -eq 0 ]] || skip "mounting the share needs root"
  [[ -c /dev/fuse ]] || skip "no /dev/fuse (the fuse module is not loaded, or the container has no access to it)"
  for tool in unshare timeout mountpoint Xvfb openbox xdotool xdpyinfo xprop; do
    command -v "$tool" >/dev/null || skip "$tool is missing (scripts/setup installs it)"
  done
  if ! reason=$(unshare -m --propagation private true 2>&1); then
    skip "no private mount namespace can be made (unshare -m: $reason)"
  fi

  screen=$(mktemp -d)
  screen_pids=()
  end_screen() {
    local i
    for ((i = ${#screen_pids[@]} - 1; i >= 0; i--)); do
      kill "${screen_pids[i]}" 2>/dev/null || true
      wait "${screen_pids[i]}" 2>/dev/null || true
    done
    rm -rf "$screen"
  }
  trap end_screen EXIT
  trap 'exit 1' TERM INT HUP
  server_answers() { xdpyinfo >/dev/null 2>&1; }
  wm_owns_screen() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
  # A screen with its window manager; status 1 with the reason when either
  # does not come up.
  start_screen() {
    : >"$screen/display"
    Xvfb -displayfd 3 -screen 0 800x600x24 -dpi 96 -nolisten tcp 3>"$screen/display" >/dev/null 2>"$screen/xvfb.log" &
    screen_pids+=($!)
    display_ready() { [[ -s $screen/display ]]; }
    if ! wait_for 30 display_ready; then
      cat "$screen/xvfb.log" >&2
      echo "dead-share-probe: Xvfb did not start" >&2
      return 1
    fi
    export DISPLAY=:$(head -n 1 "$screen/display")
    if ! wait_for 30 server_answers; then
      echo "dead-share-probe: Xvfb on $DISPLAY takes no connections" >&2
      return 1
    fi
    openbox --sm-disable >/dev/null 2>"$screen/openbox.log" &
    screen_pids+=($!)
    if ! wait_for 30 wm_owns_screen; then
      cat "$screen/openbox.log" >&2
      echo "dead-share-probe: openbox did not start" >&2
      return 1
    fi
  }
  # Under load a window manager now and then does not come up on a fresh
  # screen; that says nothing of the program: the screen is made again, up
  # to three times.
  for attempt in 1 2 3; do
    start_screen && break
    ((attempt < 3)) || exit 1
    for ((i = ${#screen_pids[@]} - 1; i >= 0; i--)); do
      kill "${screen_pids[i]}" 2>/dev/null || true
      wait "${screen_pids[i]}" 2>/dev/null || true
    done
    screen_pids=()
  done
  status=0
  ZORVANE_DEAD_SHARE_INNER=1 unshare -m --propagation private -- "$0" "$@" || status=$?
  exit "$status"
fi

scratch=$(mktemp -d)
pids=()
share_pid=
mounted_mnt=
cleanup() {
  local i pid
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  pids=()
  if [[ -n $share_pid ]]; then
    # The connection aborted first, so that every request still waiting
    # fails at once; the file system's program then ends (killed when it
    # does not within five seconds) and unmounts.
    local device abort
    device=$(awk -v at="$share" '$5 == at { print $3 }' /proc/self/mountinfo | tail -n 1)
    abort=/sys/fs/fuse/connections/${device#*:}/abort
    if [[ -n $device && -w $abort ]]; then
      echo 1 >"$abort" 2>/dev/null || true
    fi
    kill "$share_pid" 2>/dev/null || true
    for _ in $(seq 50); do
      kill -0 "$share_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$share_pid" 2>/dev/null || true
    wait "$share_pid" 2>/dev/null || true
    share_pid=
  fi
  umount -l "$share" 2>/dev/null || true
  if [[ -n $mounted_mnt ]]; then
    umount -l /mnt 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 1' TERM INT HUP

now_ms() {
  echo $(($(date +%s%N) / 1000000))
}

# The share, over a scratch /mnt of this namespace alone.
mount -t tmpfs -o size=1m,mode=755 zorvane-dead-share-probe /mnt || skip "no tmpfs can be mounted on /mnt"
mounted_mnt=1
mkdir "$share"
"$share_fs" "$share" >"$scratch/share.log" 2>&1 &
share_pid=$!
share_running() {
  kill -0 "$share_pid" 2>/dev/null
}
# Mounted, and has taken its own first request and stopped reading.
share_stopped_or_ended() {
  grep -q '^not answering$' "$scratch/share.log" || ! share_running
}
if ! wait_for 10 share_stopped_or_ended || ! grep -q '^not answering$' "$scratch/share.log"; then
  cat "$scratch/share.log" >&2
  skip "the FUSE file system could not be mounted"
fi
# The kernel's own switch to abort the share's connection, for the clean-up.
if ! mountpoint -q /sys/fs/fuse/connections; then
  mount -t fusectl fusectl /sys/fs/fuse/connections 2>/dev/null || true
fi
# It stands for a dead share only if a look at it never comes back: the look
# is killed (137) after two seconds, not failed.
never_answers() {
  local status=0
  timeout --foreground -s KILL "$1" stat "$share" >/dev/null 2>&1 || status=$?
  ((status == 137))
}
if ! never_answers 2; then
  echo "dead-share-probe: the share answered a look at it; it must never answer" >&2
  exit 1
fi
echo "dead-share-probe: $share is mounted and does not answer"

# On a sanitizer build the leak check at exit stops every thread first,
# and a thread waiting for the share in the kernel never stops: the leak
# check is left to the other tests, which run the same code on healthy
# volumes.
no_leak_check=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

# The drive picker and the tree, offscreen.
# It ends as it would without the share: its threads still waiting for the
# share are killed with it.
if ! ASAN_OPTIONS=$no_leak_check ZORVANE_DEAD_SHARE=$share QT_QPA_PLATFORM=offscreen timeout -s KILL 120 \
  "$picker_tests"; then
  echo "dead-share-probe: the picker's tests failed with the share mounted" >&2
  exit 1
fi

# The real window, on the screen made outside the namespace.
# As in atspi-probe.sh: on a sanitizer build, libxkbcommon-x11's X atom
# names are no overflow of the program's.
asan_options=$no_leak_check:strict_string_checks=0
started=$(now_ms)
(cd / && ASAN_OPTIONS=$asan_options QT_QPA_PLATFORM=xcb exec "$program") &
program_pid=$!
pids+=("$program_pid")
window=
window_or_end() {
  window=$(xdotool search --onlyvisible --name '^Zorvanev1\.2$' 2>/dev/null | head -n 1 || true)
  [[ -n $window ]] || ! kill -0 "$program_pid" 2>/dev/null
}
# Waiting for the share would never end; the bound only leaves room for a
# loaded machine.
limit_seconds=20
wait_for "$limit_seconds" window_or_end || true
shown=$(($(now_ms) - started))
if [[ -z $window ]]; then
  if kill -0 "$program_pid" 2>/dev/null; then
    echo "dead-share-probe: the window did not show within $limit_seconds s with the share mounted" >&2
  else
    echo "dead-share-probe: the program ended before its window showed" >&2
  fi
  exit 1
fi
echo "dead-share-probe: the window was mapped $shown ms after the start, the share never answering"
# Still running, and still not answered by the share: it never waited for it.
sleep 0.5
if ! kill -0 "$program_pid" 2>/dev/null; then
  echo "dead-share-probe: the program ended after its window showed" >&2
  exit 1
fi
if ! never_answers 1; then
  echo "dead-share-probe: the share answered meanwhile; the test proves nothing" >&2
  exit 1
fi
echo "dead-share-probe: passed"
