#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from a build tree into a scratch folder and
# checks its file list and dependencies, and that lintian finds neither an
# error nor a warning in it.
set -euo pipefail
build_dir=$1
with_window=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cpack --config "$build_dir/CPackConfig.cmake" -B "$scratch" > "$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log"; exit 1; }
deb=$(ls "$scratch"/zorvane_*.deb)
files=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|')
expected=(
  /usr/bin/zorvane-find
  /usr/share/applications/org.zorvane.Zorvane.desktop
  /usr/share/metainfo/org.zorvane.Zorvane.metainfo.xml
  /usr/share/icons/hicolor/scalable/apps/org.zorvane.Zorvane.svg
  /usr/share/icons/hicolor/48x48/apps/org.zorvane.Zorvane.png
  /usr/share/icons/hicolor/256x256/apps/org.zorvane.Zorvane.png
  /usr/share/man/man1/zorvane-find.1.gz
  /usr/share/doc/zorvane/copyright
  /usr/share/doc/zorvane/changelog.gz
  /usr/share/bash-completion/completions/zorvane-find
  /usr/share/zsh/vendor-completions/_zorvane-find
  /usr/share/fish/vendor_completions.d/zorvane-find.fish
)
[[ $with_window == ON ]] && expected+=(/usr/bin/zorvane /usr/share/man/man1/zorvane.1.gz)
status=0
for path in "${expected[@]}"; do
  grep -qx "$path" <<<"$files" || { echo "missing from the package: $path"; status=1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libc6' <<<"$depends" || { echo "Depends lacks libc6: $depends"; status=1; }
if [[ $with_window == ON ]]; then
  for package in libqt6widgets6 qt6-qpa-plugins; do
    grep -q "$package" <<<"$depends" || { echo "Depends lacks $package: $depends"; status=1; }
  done
fi
# Compressed files are stored without a name or a time (gzip -n), so the
# same sources give the same package.
mkdir "$scratch/root"
dpkg-deb -x "$deb" "$scratch/root"
while read -r compressed; do
  header=$(od -An -tx1 -N8 "$compressed" | tr -d ' \n')
  [[ $header == 1f8b080000000000 ]] || { echo "stored with a name or a time: ${compressed#"$scratch/root"}"; status=1; }
done < <(find "$scratch/root" -name '*.gz')
if command -v lintian >/dev/null; then
  # The informational and pedantic tags are listed too, but only errors
  # and warnings fail the package (or lintian failing to run at all).
  lintian_status=0
  lintian --fail-on error,warning --display-info --pedantic --tag-display-limit 0 "$deb" \
    > "$scratch/lintian.log" 2>&1 || lintian_status=$?
  sed 's/^/lintian: /' "$scratch/lintian.log"
  if ((lintian_status != 0)) || grep -Eq '^(E|W): ' "$scratch/lintian.log"; then
    echo "lintian finds errors or warnings in the package (status $lintian_status)"
    status=1
  fi
else
  echo "lintian is not installed: the package is not checked by it"
  status=1
fi
echo "package $(basename "$deb"): ${#expected[@]} files checked; Depends: $depends"
exit $status
