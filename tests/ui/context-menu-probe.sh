#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the results list's menu test (context_menu_test.cpp) in the real
# window: a virtual screen (Xvfb, openbox) for real clicks and keys
# (xdotool), and a private D-Bus session with no services of its own, where
# the test puts a stand-in file manager (fake_file_manager.py) or none.
# Usage: tests/ui/context-menu-probe.sh TEST_PROGRAM
# Needs xvfb, xauth, openbox, xdotool, x11-utils, dbus-daemon, python3-gi
# (scripts/setup installs them); exits 77 (skipped) without them.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath -e -- "$1")

for tool in xvfb-run dbus-run-session dbus-daemon openbox xdotool xprop; do
  if ! command -v "$tool" >/dev/null; then
    echo "context-menu-probe: $tool is missing (scripts/setup installs it)" >&2
    exit 77
  fi
done
if ! /usr/bin/python3 -c 'from gi.repository import Gio' 2>/dev/null; then
  echo "context-menu-probe: python3-gi is missing (scripts/setup installs it)" >&2
  exit 77
fi

if [[ -z ${ZORVANE_MENU_PROBE_INNER:-} ]]; then
  export ZORVANE_MENU_PROBE_INNER=1
  # A session bus that can start nothing: no file manager installed here
  # may answer for the stand-in.
  config=$(mktemp --suffix=.conf)
  trap 'rm -f "$config"' EXIT
  cat >"$config" <<'CONFIG'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONFIG
  status=0
  xvfb-run -a -s "-screen 0 800x600x24 -dpi 96" \
    dbus-run-session --config-file="$config" -- "$0" "$program" || status=$?
  exit "$status"
fi

openbox_pid=
cleanup() {
  if [[ -n $openbox_pid ]]; then
    kill "$openbox_pid" 2>/dev/null || true
    wait "$openbox_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT
openbox --sm-disable >/dev/null 2>&1 &
openbox_pid=$!
for _ in $(seq 100); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    break
  fi
  sleep 0.1
done

# See atspi-probe.sh: libxkbcommon-x11 and strict string checks.
asan_options=${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0
ASAN_OPTIONS=$asan_options QT_QPA_PLATFORM=xcb ZORVANE_FAKE_FILE_MANAGER="$here/fake_file_manager.py" "$program"
