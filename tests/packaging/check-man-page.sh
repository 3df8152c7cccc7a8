#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The man page renders without a single warning, both by man (groff) and
# by mandoc's lint, which also reads the header: a date it cannot parse,
# an empty link, a section out of place. mandoc's style notes (a source
# line longer than 80 bytes) are not warnings and do not fail the page.
set -euo pipefail
page=$1
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
if [[ -n $warnings ]]; then
  echo "$warnings"
  exit 1
fi
if ! command -v mandoc >/dev/null; then
  echo "mandoc is not installed (scripts/setup installs it): the page is not linted" >&2
  exit 1
fi
# mandoc -Tlint exits non-zero for what it prints; its text tells more.
lint=$(mandoc -Tlint -W warning "$page" 2>&1) || true
if [[ -n $lint ]]; then
  echo "$lint"
  exit 1
fi
echo "man page renders cleanly and mandoc -Tlint finds no warning"
