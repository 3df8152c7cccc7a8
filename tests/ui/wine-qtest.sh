#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a Qt Test program under Wine and prints its log. Qt on Windows sends
# a test's log to the debugger when its standard output is no console and
# no file, and under Wine it is neither: so the log goes to a file first.
# Usage: wine-qtest.sh WINE-COMMAND... PROGRAM.exe
set -u
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$@" -o "Z:$log,txt"
status=$?
cat "$log"
exit "$status"
