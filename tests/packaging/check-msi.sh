#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the Windows installer: its tables (msiinfo), then, under Wine in a
# throw-away prefix, that it installs both programs into Program Files with
# a Start Menu shortcut and an entry under Installed apps, that the
# installed zorvane-find.exe searches, that a newer version (made here from
# the same files) replaces it and an older one is refused, and that
# uninstalling takes everything away.
# Usage: check-msi.sh MSI VERSION WIXL WXS BUILD_DIR STAGE_DIR ICON SOURCE_DIR
# (STAGE_DIR, the files the installer holds, and ICON relative to BUILD_DIR,
# the folder wixl runs in: it takes no absolute paths)
set -euo pipefail
msi=$1 version=$2 wixl=$3 wxs=$4 build_dir=$5 stage=$6 icon=$7 source_dir=$8

# The one UpgradeCode every version carries: were it to change, a new
# version would install beside the old one instead of replacing it.
upgrade_code='{14950D41-E29D-4B68-9126-0E74C19F1DDA}'

fail() {
  echo "check-msi: $*" >&2
  exit 1
}

scratch=$(mktemp -d)
wineserver=/usr/lib/wine/wineserver64
wine=/usr/lib/wine/wine64
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  [[ -d $WINEPREFIX ]] && timeout 30 "$wineserver" -k 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

# --- The tables -------------------------------------------------------------

# table NAME: the rows of a table, tab-separated, without its three header
# lines and without the CR that msiinfo ends them with.
table() { msiinfo export "$msi" "$1" | tail -n +4 | tr -d '\r'; }
# property NAME: a value of the Property table.
property() { table Property | awk -F '\t' -v name="$1" '$1 == name { print $2 }'; }
expect() { # expect WHAT ACTUAL EXPECTED
  [[ $2 == "$3" ]] || fail "$1 is '$2', expected '$3'"
}

tables=" $(msiinfo tables "$msi" | tr -d '\r' | tr '\n' ' ')"
for name in File Component Directory Shortcut Upgrade Property Icon LaunchCondition; do
  [[ $tables == *" $name "* ]] || fail "the installer has no $name table (has:$tables)"
done
expect "the package's platform" "$(msiinfo suminfo "$msi" | tr -d '\r' | sed -n 's/^Template: //p')" 'x64;1033'

expect UpgradeCode "$(property UpgradeCode)" "$upgrade_code"
expect ProductVersion "$(property ProductVersion)" "$version"
expect ProductName "$(property ProductName)" Zorvane
expect Manufacturer "$(property Manufacturer)" 'Zorvane developers'
# Per machine, not for the one user who happens to install it.
expect ALLUSERS "$(property ALLUSERS)" 1
icon_name=$(property ARPPRODUCTICON)
[[ -n $icon_name ]] || fail "no ARPPRODUCTICON: Installed apps shows no icon"
table Icon | cut -f1 | grep -qxF "$icon_name" || fail "ARPPRODUCTICON names '$icon_name', which is not in the Icon table"
product_code=$(property ProductCode)
[[ $product_code =~ ^\{[0-9A-F-]{36}\}$ ]] || fail "ProductCode '$product_code' is no GUID"

# Exactly these files, each in the one folder under 64-bit Program Files,
# each component 64-bit (attribute 256), so that Windows does not redirect
# it into Program Files (x86).
expect "the installed files" "$(table File | cut -f3 | LC_ALL=C sort | tr '\n' ' ')" \
  'LICENSE.txt README.txt zorvane-find.exe zorvane.exe '
directories=$(table Directory)
expect "the install folder" "$(awk -F '\t' '$1 == "INSTALLDIR" { print $2 "/" $3 }' <<<"$directories")" \
  ProgramFiles64Folder/Zorvane
expect "ProgramFiles64Folder's parent" "$(awk -F '\t' '$1 == "ProgramFiles64Folder" { print $2 }' <<<"$directories")" \
  TARGETDIR
while IFS=$'\t' read -r component _ directory attributes _; do
  expect "component $component's folder" "$directory" INSTALLDIR
  (((attributes & 256) != 0)) || fail "component $component is not 64-bit (attributes $attributes)"
done < <(table Component)

# The Start Menu shortcut points straight at the window's file.
shortcuts=$(table Shortcut)
expect "the number of shortcuts" "$(grep -c . <<<"$shortcuts")" 1
IFS=$'\t' read -r _ shortcut_dir shortcut_name _ shortcut_target _ <<<"$shortcuts"
expect "the shortcut's folder" "$shortcut_dir" ProgramMenuFolder
expect "the shortcut's target" "$shortcut_target" "[#$(table File | awk -F '\t' '$3 == "zorvane.exe" { print $1 }')]"

# Every older version is removed first (a row up to this version, not
# detect-only), a newer one is detected (detect-only, attribute 2) and stops
# the installation.
upgrades=$(table Upgrade)
awk -F '\t' -v code="$upgrade_code" -v v="$version" \
  '$1 == code && $2 == "" && $3 == v && int($5 / 2) % 2 == 0 { found = 1 } END { exit !found }' <<<"$upgrades" ||
  fail "no Upgrade row removes older versions:"$'\n'"$upgrades"
newer_property=$(awk -F '\t' -v code="$upgrade_code" -v v="$version" \
  '$1 == code && $2 == v && $3 == "" && int($5 / 2) % 2 == 1 { print $7 }' <<<"$upgrades")
[[ -n $newer_property ]] || fail "no Upgrade row detects a newer version:"$'\n'"$upgrades"
table LaunchCondition | cut -f1 | grep -qxF "NOT $newer_property" ||
  fail "nothing stops the installation when $newer_property is set"

# What it carries is what the build installs: the stripped programs, the
# licence and the README.
msiextract -C "$scratch/extracted" "$msi" >/dev/null
for file in zorvane.exe zorvane-find.exe LICENSE.txt README.txt; do
  found=$(find "$scratch/extracted" -name "$file" -type f)
  [[ -n $found ]] || fail "the installer holds no $file"
  cmp -s "$found" "$build_dir/$stage/$file" || fail "the installer's $file differs from the build's"
done
cmp -s "$build_dir/$stage/LICENSE.txt" "$source_dir/LICENSE" || fail "LICENSE.txt differs from LICENSE"

# --- Under Wine ---------------------------------------------------------------

# wine_run LOG COMMAND...: runs a Windows program in the prefix, at most two
# minutes, its output into LOG; returns its exit status.
wine_run() {
  local log=$1
  shift
  timeout 120 "$wine" "$@" </dev/null >"$scratch/$log" 2>&1
}
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# A fresh prefix, and one server for all that runs in it: started cold,
# Wine's helpers would hold the output of each command.
mkdir -p "$WINEPREFIX"
timeout 30 "$wineserver" -p || fail "the Wine server did not start"
wine_run wineboot.log wineboot || fail "wineboot failed: $(cat "$scratch/wineboot.log")"

program_dir="$WINEPREFIX/drive_c/Program Files/Zorvane"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
# The shortcut of a per-machine installation goes to the Start Menu of all
# users on Windows; Wine puts it into the installing user's.
start_menus=("$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
  "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs)

shortcut_count() { find "${start_menus[@]}" -maxdepth 1 -name "$shortcut_name.lnk" 2>/dev/null | grep -c . || true; }
# The values of the entries under Installed apps named Zorvane, one
# "KEY<TAB>DisplayVersion<TAB>Publisher<TAB>InstallLocation" line each.
zorvane_entries() {
  wine_run reg.log reg query "$uninstall_key" /s || fail "reg query failed: $(cat "$scratch/reg.log")"
  tr -d '\r' <"$scratch/reg.log" | awk '
    function entry() { if (name == "Zorvane") print key "\t" ver "\t" pub "\t" loc }
    function value(n) { sub("^ *" n " +REG_SZ +", ""); return $0 }
    /^HKEY/ { entry(); key = $0; name = ver = pub = loc = "" }
    $1 == "DisplayName" { name = value("DisplayName") }
    $1 == "DisplayVersion" { ver = value("DisplayVersion") }
    $1 == "Publisher" { pub = value("Publisher") }
    $1 == "InstallLocation" { loc = value("InstallLocation") }
    END { entry() }'
}
# expect_installed VERSION PRODUCT_CODE: the programs in place, one
# shortcut, one entry under Installed apps, of that version.
expect_installed() {
  local file entries
  for file in zorvane.exe zorvane-find.exe LICENSE.txt README.txt; do
    [[ -f $program_dir/$file ]] || fail "$1: $file is not in Program Files\\Zorvane"
  done
  expect "$1: the Start Menu shortcuts" "$(shortcut_count)" 1
  entries=$(zorvane_entries)
  expect "$1: the entries under Installed apps" "$entries" \
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$2"$'\t'"$1"$'\tZorvane developers\tC:\\Program Files\\Zorvane\\'
}

wine_run install.log msiexec /i "$(windows_path "$msi")" /qn ||
  fail "msiexec /i $(basename "$msi") failed: $(cat "$scratch/install.log")"
expect_installed "$version" "$product_code"

# The installed tool runs, and searches.
wine_run find-version.log "$program_dir/zorvane-find.exe" --version || fail "zorvane-find.exe --version failed"
grep -qF "$version" "$scratch/find-version.log" || fail "zorvane-find.exe --version says: $(cat "$scratch/find-version.log")"
mkdir -p "$WINEPREFIX/drive_c/msi-test/units"
touch "$WINEPREFIX/drive_c/msi-test/units/Main.pas" "$WINEPREFIX/drive_c/msi-test/notes.txt"
wine_run find.log "$program_dir/zorvane-find.exe" 'c:\msi-test' '*.pas' || fail "the installed zorvane-find.exe failed: $(cat "$scratch/find.log")"
expect "the installed zorvane-find.exe's output" "$(tr -d '\r' <"$scratch/find.log")" 'c:\msi-test\units\main.pas'

# A newer version from the same files replaces this one: one entry, the
# new version's.
IFS=. read -r major minor _ <<<"$version"
newer_version=$major.$((minor + 1)).0
newer_code=$(tr '[:lower:]' '[:upper:]' </proc/sys/kernel/random/uuid)
newer_msi=$scratch/zorvane-$newer_version.msi
(cd "$build_dir" && "$wixl" --arch x64 -D Version="$newer_version" -D ProductCode="$newer_code" \
  -D SourceDir="$stage" -D IconFile="$icon" -o "$newer_msi" "$wxs") >"$scratch/wixl.log" 2>&1 ||
  fail "wixl failed: $(cat "$scratch/wixl.log")"
wine_run upgrade.log msiexec /i "$(windows_path "$newer_msi")" /qn ||
  fail "installing $newer_version over $version failed: $(cat "$scratch/upgrade.log")"
expect_installed "$newer_version" "{$newer_code}"

# The older one does not replace the newer, and leaves it as it was.
if wine_run downgrade.log msiexec /i "$(windows_path "$msi")" /qn; then
  fail "installing $version over $newer_version succeeded"
fi
expect_installed "$newer_version" "{$newer_code}"

# Uninstalling takes it all away.
wine_run uninstall.log msiexec /x "$(windows_path "$newer_msi")" /qn ||
  fail "msiexec /x failed: $(cat "$scratch/uninstall.log")"
[[ ! -e $program_dir ]] || fail "Program Files\\Zorvane is still there: $(ls -A "$program_dir")"
expect "the Start Menu shortcuts after uninstalling" "$(shortcut_count)" 0
expect "the entries under Installed apps after uninstalling" "$(zorvane_entries)" ''
echo "check-msi: $(basename "$msi") ($product_code) installs, upgrades to $newer_version, refuses to downgrade and uninstalls"
