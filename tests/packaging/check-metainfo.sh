#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The AppStream metainfo passes appstreamcli's pedantic validation, save
# for the notes listed below, and holds what a software centre shows: a
# summary it does not cut, a caption for every screenshot, and screenshots
# that are pictures of this checkout (docs/ or data/), published under the
# homepage's address.
set -euo pipefail
metainfo=$1
source_dir=$2
status=0
report=$(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1) || status=1
echo "$report"
# Notes that are known and kept:
# - cid-contains-uppercase-letter: the id org.zorvane.Zorvane also names
#   the desktop file, the icons and the running window's desktop file
#   name; desktops know the program by it.
# - unknown-tag developer: the <developer> block comes with AppStream 1.0;
#   the appstreamcli of Debian 12 predates it (and reads developer_name).
# - developer-name-tag-deprecated: the other side of the same, from
#   AppStream 1.0 on.
while read -r severity _ tag detail; do
  case "$tag $detail" in
    "cid-contains-uppercase-letter org.zorvane.Zorvane" | "unknown-tag developer" | "developer-name-tag-deprecated"*) ;;
    *) echo "not a known note: $severity $tag $detail"; status=1 ;;
  esac
done < <(grep -E '^[EWIP]: ' <<<"$report" || true)

python3 - "$metainfo" "$source_dir" <<'PY' || status=1
import os, sys, xml.etree.ElementTree as ET
metainfo, source_dir = sys.argv[1:]
root = ET.parse(metainfo).getroot()
homepage = root.find("url[@type='homepage']").text.rstrip("/") + "/"
faults = []
# Software centres cut a longer summary.
for summary in root.findall("summary"):
    if len(summary.text) > 35:
        faults.append(f"summary longer than 35 characters ({len(summary.text)}): {summary.text}")
screenshots = root.findall("screenshots/screenshot")
if not screenshots:
    faults.append("no screenshot")
for shot in screenshots:
    if shot.find("caption") is None or not shot.find("caption").text.strip():
        faults.append("a screenshot without a caption")
    for image in shot.findall("image"):
        url = image.text.strip()
        if not url.startswith(homepage):
            faults.append(f"a screenshot not under the homepage {homepage}: {url}")
            continue
        path = url[len(homepage):]
        if not path.startswith(("docs/", "data/")) or not os.path.isfile(os.path.join(source_dir, path)):
            faults.append(f"a screenshot that is no picture in docs/ or data/: {url}")
for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
PY
((status == 0)) && echo "metainfo valid: $metainfo"
exit $status
