#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages from a build tree into a scratch folder:
# zorvane-find (the command-line tool) and, with the window, zorvane.
# Usage: check-deb.sh BUILD_DIR WITH_WINDOW [install]
#
# Without "install": each package's file list and dependencies, that the
# two share no file, that zorvane-find needs nothing of Qt even on a system
# that has nothing installed (apt-get's simulation against an empty package
# list), that the fonts the window depends on have the characters it
# draws, and that lintian finds neither an error nor a warning.
#
# With "install" (as root): installs zorvane-find alone, runs it, installs
# zorvane and opens its window on a virtual screen, then purges both and
# checks nothing of them is left. Skipped (status 77) where it cannot be
# done without harm: not root, or either package installed already.
set -euo pipefail
build_dir=$1
with_window=$2
mode=${3:-}
scratch=$(mktemp -d)
chmod 755 "$scratch"  # apt reads the packages as its own user
trap 'rm -rf "$scratch"' EXIT
status=0
fail() {
  echo "$*"
  status=1
}

cpack --config "$build_dir/CPackConfig.cmake" -B "$scratch" > "$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log"; exit 1; }
debs=("$scratch"/*.deb)
find_deb=$(echo "$scratch"/zorvane-find_*.deb)
window_deb=$(echo "$scratch"/zorvane_*.deb)
[[ -f $find_deb ]] || { echo "no zorvane-find package among: ${debs[*]##*/}"; exit 1; }
if [[ $with_window == ON ]]; then
  [[ -f $window_deb ]] || { echo "no zorvane package among: ${debs[*]##*/}"; exit 1; }
  ((${#debs[@]} == 2)) || fail "packages other than zorvane and zorvane-find: ${debs[*]##*/}"
else
  ((${#debs[@]} == 1)) || fail "packages other than zorvane-find, in a build without the window: ${debs[*]##*/}"
fi

# The dependencies of a package, one name a line (alternatives and
# versions dropped).
depends_of() {
  dpkg-deb -f "$1" Depends | tr ',|' '\n\n' | sed -E 's/\(.*\)//; s/[[:space:]]//g' | sed '/^$/d'
}
files_of() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./|/|'; }

# --- zorvane-find: the tool, its manual, completions and documents only.
expected_find=(
  /usr/bin/zorvane-find
  /usr/share/man/man1/zorvane-find.1.gz
  /usr/share/doc/zorvane-find/copyright
  /usr/share/doc/zorvane-find/changelog.gz
  /usr/share/bash-completion/completions/zorvane-find
  /usr/share/zsh/vendor-completions/_zorvane-find
  /usr/share/fish/vendor_completions.d/zorvane-find.fish
)
diff <(printf '%s\n' "${expected_find[@]}" | sort) <(files_of "$find_deb" | sort) > "$scratch/find.diff" ||
  fail "zorvane-find's files differ from the expected ones (< expected, > in the package):$(sed 's/^/ /' "$scratch/find.diff")"
# Its Depends come from dpkg-shlibdeps: the C and C++ libraries, nothing else.
find_depends=$(dpkg-deb -f "$find_deb" Depends)
for package in $(depends_of "$find_deb"); do
  case $package in
    libc6 | libstdc++6 | libgcc-s1) ;;
    *) fail "zorvane-find depends on $package: $find_depends" ;;
  esac
done
grep -q libc6 <<<"$find_depends" || fail "zorvane-find's Depends lack libc6: $find_depends"
grep -q libstdc++6 <<<"$find_depends" || fail "zorvane-find's Depends lack libstdc++6: $find_depends"
# What installing it alone pulls in on a system with nothing installed.
: > "$scratch/empty-status"
if apt-get install -s -q --no-install-recommends -o Dir::State::status="$scratch/empty-status" "$find_deb" \
  > "$scratch/simulated.log" 2>&1; then
  pulled=$(awk '/^Inst /{print $2}' "$scratch/simulated.log" | sort | tr '\n' ' ')
  grep -q 'zorvane-find' <<<"$pulled" || fail "apt-get would not install zorvane-find: $(cat "$scratch/simulated.log")"
  if grep -Eq 'qt|libx|libgl|libwayland|font' <<<"$pulled"; then
    fail "installing zorvane-find alone would pull in graphical packages: $pulled"
  fi
  echo "zorvane-find alone on an empty system installs: $pulled"
else
  fail "apt-get cannot install zorvane-find on an empty system: $(cat "$scratch/simulated.log")"
fi

# --- zorvane: the window and its desktop integration.
if [[ $with_window == ON ]]; then
  expected_window=(
    /usr/bin/zorvane
    /usr/share/man/man1/zorvane.1.gz
    /usr/share/doc/zorvane/copyright
    /usr/share/doc/zorvane/changelog.gz
    /usr/share/applications/org.zorvane.Zorvane.desktop
    /usr/share/metainfo/org.zorvane.Zorvane.metainfo.xml
    /usr/share/icons/hicolor/scalable/apps/org.zorvane.Zorvane.svg
    /usr/share/icons/hicolor/48x48/apps/org.zorvane.Zorvane.png
    /usr/share/icons/hicolor/256x256/apps/org.zorvane.Zorvane.png
  )
  diff <(printf '%s\n' "${expected_window[@]}" | sort) <(files_of "$window_deb" | sort) > "$scratch/window.diff" ||
    fail "zorvane's files differ from the expected ones (< expected, > in the package):$(sed 's/^/ /' "$scratch/window.diff")"
  window_depends=$(dpkg-deb -f "$window_deb" Depends)
  for package in libqt6widgets6 qt6-qpa-plugins fonts-wqy-microhei fonts-symbola; do
    depends_of "$window_deb" | grep -qx "$package" || fail "zorvane's Depends lack $package: $window_depends"
  done
  [[ $(dpkg-deb -f "$window_deb" Recommends) == *zorvane-find* ]] || fail "zorvane does not recommend zorvane-find"
  # Each group of font alternatives must bring the characters the window
  # draws: its Chinese captions, or the Control Pictures that stand for
  # control characters in names. Every alternative installed here is
  # checked; the first of each group must be (scripts/setup installs it).
  captions='6587 4ef6 540d 79f0 641c 7d22 8def 5f84 5173 95ed'  # 文件名称 搜索路径 关闭
  pictures='2400-2421 2424'  # and NEL's
  covers() {  # covers PACKAGE CHARSET: a font file of PACKAGE has them all
    local fonts
    fonts=$(dpkg-query -L "$1" 2>/dev/null | grep -E '\.(ttf|otf|ttc)$') || return 1
    fc-list ":charset=$2" file | sed 's/:.*//' | grep -qxF "$fonts"
  }
  font_groups=0
  while read -r group; do
    [[ $group == *fonts-* ]] || continue
    font_groups=$((font_groups + 1))
    read -ra alternatives <<<"$group"
    for charset in "$captions" "$pictures"; do
      covers "${alternatives[0]}" "$charset" || continue
      for alternative in "${alternatives[@]:1}"; do
        if dpkg-query -W -f='${Status}' "$alternative" 2>/dev/null | grep -q 'install ok installed'; then
          covers "$alternative" "$charset" || fail "$alternative, an alternative to ${alternatives[0]}, lacks characters of $charset"
        fi
      done
      if [[ $charset == "$captions" ]]; then found_captions=1; else found_pictures=1; fi
    done
  done < <(dpkg-deb -f "$window_deb" Depends | tr ',' '\n' | sed -E 's/\([^)]*\)//g; s/\|/ /g')
  ((font_groups == 2)) || fail "zorvane depends on $font_groups groups of fonts, expected 2: $window_depends"
  [[ -n ${found_captions:-} ]] || fail "no font zorvane depends on (first of its group, installed) has its captions $captions"
  [[ -n ${found_pictures:-} ]] || fail "no font zorvane depends on (first of its group, installed) has the Control Pictures $pictures"
  # The two packages can be installed together: no file in both.
  shared=$(comm -12 <(files_of "$find_deb" | sort) <(files_of "$window_deb" | sort))
  [[ -z $shared ]] || fail "files in both packages: $shared"
fi

# Compressed files are stored without a name or a time (gzip -n), so the
# same sources give the same packages.
for deb in "${debs[@]}"; do
  root=$scratch/root-$(basename "$deb" .deb)
  mkdir "$root"
  dpkg-deb -x "$deb" "$root"
  while read -r compressed; do
    header=$(od -An -tx1 -N8 "$compressed" | tr -d ' \n')
    [[ $header == 1f8b080000000000 ]] || fail "stored with a name or a time: ${compressed#"$root"}"
  done < <(find "$root" -name '*.gz')
done

if [[ $mode != install ]]; then
  if command -v lintian >/dev/null; then
    # The informational and pedantic tags are listed too, but only errors
    # and warnings fail a package (or lintian failing to run at all).
    lintian_status=0
    lintian --fail-on error,warning --display-info --pedantic --tag-display-limit 0 "${debs[@]}" \
      > "$scratch/lintian.log" 2>&1 || lintian_status=$?
    grep -v 'running with root privileges is not recommended' "$scratch/lintian.log" | sed 's/^/lintian: /' || true
    if ((lintian_status != 0)) || grep -Eq '^(E|W): ' "$scratch/lintian.log"; then
      fail "lintian finds errors or warnings in the packages (status $lintian_status)"
    fi
  else
    fail "lintian is not installed: the packages are not checked by it"
  fi
  for deb in "${debs[@]}"; do
    echo "package $(basename "$deb"): $(stat -c %s "$deb") bytes; Depends: $(dpkg-deb -f "$deb" Depends)"
  done
  exit $status
fi

# --- Installed for real: zorvane-find alone, then the window; then purged.
((status == 0)) || exit $status
if [[ $(id -u) -ne 0 ]]; then
  echo "not root: the packages are not installed"
  exit 77
fi
for package in zorvane-find zorvane; do
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    echo "$package is installed on this system already: it is not replaced by a test"
    exit 77
  fi
done
export DEBIAN_FRONTEND=noninteractive
apt=(apt-get -q -y -o DPkg::Lock::Timeout=120 --no-install-recommends)
purge() {
  local installed
  installed=$(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' zorvane zorvane-find 2>/dev/null | awk '$1 != "un" {print $2}')
  [[ -z $installed ]] || "${apt[@]}" purge $installed > "$scratch/purge.log" 2>&1 || cat "$scratch/purge.log"
}
# newly_installed DEB: the packages apt-get would install with DEB, here.
newly_installed() {
  "${apt[@]}" install -s "$1" 2>&1 | awk '/^Inst /{print $2}' | sort | xargs
}
# Nothing is fetched: everything the packages depend on is here already
# (scripts/setup), and zorvane-find alone installs nothing else.
newly=$(newly_installed "$find_deb")
[[ $newly == zorvane-find ]] || { fail "installing zorvane-find would also install: $newly"; exit $status; }
if [[ $with_window == ON ]]; then
  newly=$(newly_installed "$window_deb")
  [[ $newly == zorvane ]] ||
    { fail "installing zorvane would also install (scripts/setup installs what it needs): $newly"; exit $status; }
fi
trap 'purge; rm -rf "$scratch"' EXIT

# zorvane-find alone, and that it runs.
"${apt[@]}" install "$find_deb" > "$scratch/install-find.log" 2>&1 ||
  { cat "$scratch/install-find.log"; fail "apt-get cannot install zorvane-find"; exit $status; }
installed_depends=$(dpkg-query -W -f='${Depends}' zorvane-find)
if grep -qi qt <<<"$installed_depends"; then
  fail "zorvane-find, installed, depends on Qt: $installed_depends"
fi
if dpkg-query -W -f='${Status}' zorvane 2>/dev/null | grep -q 'install ok installed'; then
  fail "installing zorvane-find installed zorvane too"
fi
mkdir -p "$scratch/tree/sub"
touch "$scratch/tree/a.pas" "$scratch/tree/sub/b.PAS" "$scratch/tree/c.txt"
found=$(/usr/bin/zorvane-find "$scratch/tree" '*.pas' | sort | tr '\n' ' ')
[[ $found == "$scratch/tree/a.pas $scratch/tree/sub/b.PAS " ]] || fail "the installed zorvane-find found: $found"
[[ $(man -w zorvane-find 2>/dev/null) == /usr/share/man/man1/zorvane-find.1.gz ]] || fail "man -w zorvane-find: $(man -w zorvane-find 2>&1)"
echo "installed zorvane-find alone (Depends: $installed_depends); it runs"

# The window: everything it depends on is on this machine (scripts/setup),
# so apt installs it alone; it opens its window on a virtual screen.
if [[ $with_window == ON ]]; then
  "${apt[@]}" install "$window_deb" > "$scratch/install-window.log" 2>&1 ||
    { cat "$scratch/install-window.log"; fail "apt-get cannot install zorvane"; exit $status; }
  if command -v xvfb-run >/dev/null && command -v xdotool >/dev/null; then
    # Bounded: at most 100 looks, 0.1 s apart, for the window.
    shown=$(xvfb-run -a -s "-screen 0 800x600x24" bash -c '
      /usr/bin/zorvane > /dev/null 2>&1 & pid=$!
      for _ in $(seq 100); do
        xdotool search --onlyvisible --name "^Zorvanev1\.2$" > /dev/null 2>&1 && { echo shown; break; }
        kill -0 $pid 2>/dev/null || { echo "exited"; break; }
        sleep 0.1
      done
      kill $pid 2>/dev/null; wait $pid 2>/dev/null; true') || true
    [[ $shown == shown ]] || fail "the installed zorvane shows no window (${shown:-timed out})"
  else
    fail "xvfb-run or xdotool missing (scripts/setup installs them): the installed window is not started"
  fi
  echo "installed zorvane; its window opens"
fi

purge
trap 'rm -rf "$scratch"' EXIT
for path in /usr/bin/zorvane-find /usr/bin/zorvane /usr/share/doc/zorvane-find /usr/share/doc/zorvane \
  /usr/share/applications/org.zorvane.Zorvane.desktop; do
  [[ ! -e $path ]] || fail "left after purging: $path"
done
for package in zorvane-find zorvane; do
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    fail "$package not purged"
  fi
done
((status == 0)) && echo "installed, ran and purged both packages"
exit $status
