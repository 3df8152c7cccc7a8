#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Loads the shell completions of zorvane-find from DIR (data/completions)
# and checks what they offer: bash through its completion function in a
# non-interactive shell, fish through `complete -C`; the zsh file is
# syntax-checked. zsh and fish are checked when they are installed.
set -euo pipefail
completions=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# A small tree to complete in: directories, a file that must never be
# offered as the directory, and names with a space and a leading dash.
mkdir -p "$scratch/tree"/{alpha/inner,alps,beta,-dash}
touch "$scratch/tree/alfile" "$scratch/tree/alpha/afile"
cd "$scratch/tree"

status=0
fail() {
  echo "$*"
  status=1
}

# What the bash completion offers for a command line whose last word is the
# one being completed, one offer a line, sorted.
bash_offers() {
  bash --norc --noprofile -c '
    source "$1"
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    _zorvane_find zorvane-find "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}"
  ' bash "$completions/zorvane-find.bash" "$@" | sed '/^$/d' | LC_ALL=C sort
}

# Each case: the words of the command line, the last one being completed
# ('' for an empty word), "|", then the offers expected.
bash_cases=(
  'zorvane-find --n | --null'
  'zorvane-find - | -- --help --null --threads --version -0 -V -h -j'
  'zorvane-find --t | --threads'
  'zorvane-find al | alpha alps'
  'zorvane-find alpha/ | alpha/inner'
  'zorvane-find -0 al | alpha alps'
  'zorvane-find --threads 4 al | alpha alps'
  "zorvane-find '' | alpha alps beta -dash"
  "zorvane-find -j '' | "
  'zorvane-find -j al | '
  'zorvane-find alpha al | '
  "zorvane-find alpha '' | "
  'zorvane-find alpha --v | --version'
  'zorvane-find -- -d | -dash'
  'zorvane-find -- alpha al | '
)
for case in "${bash_cases[@]}"; do
  read -r -a words <<<"${case%%|*}"
  read -r -a expected <<<"${case#*|}"
  [[ ${words[-1]} == "''" ]] && words[-1]=''
  actual=$(bash_offers "${words[@]}" | tr '\n' ' ' | sed 's/ $//')
  want=$(printf '%s\n' "${expected[@]}" | sed '/^$/d' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
  [[ $actual == "$want" ]] || fail "bash: '${case%%|*}' offers [$actual], expected [$want]"
done

# A directory whose name holds a space is one offer, and the completion
# is registered for the command.
mkdir "space dir"
offer=$(bash_offers zorvane-find sp)
[[ $offer == 'space dir' ]] || fail "bash: 'zorvane-find sp' offers [$offer], expected [space dir]"
registered=$(bash --norc --noprofile -c 'source "$1"; complete -p zorvane-find' bash "$completions/zorvane-find.bash")
[[ $registered == 'complete -F _zorvane_find zorvane-find' ]] || fail "bash: registered as [$registered]"

if command -v fish >/dev/null; then
  fish --no-execute "$completions/zorvane-find.fish" || fail "fish: syntax error"
  fish_offers() {
    HOME=$scratch fish --no-config -c 'source $argv[1]; complete -C $argv[2]' "$completions/zorvane-find.fish" "$1" |
      cut -f1 | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//'
  }
  fish_cases=(
    'zorvane-find --n|--null'
    'zorvane-find --t|--threads'
    'zorvane-find al|alpha/ alps/'
    'zorvane-find -0 al|alpha/ alps/'
    'zorvane-find -j 4 al|alpha/ alps/'
    'zorvane-find --threads 4 al|alpha/ alps/'
    'zorvane-find -j al|'
    'zorvane-find alpha al|'
    'zorvane-find -- al|alpha/ alps/'
  )
  for case in "${fish_cases[@]}"; do
    actual=$(fish_offers "${case%%|*}")
    [[ $actual == "${case#*|}" ]] || fail "fish: '${case%%|*}' offers [$actual], expected [${case#*|}]"
  done
else
  echo "fish is not installed: its completion is not checked"
fi

if command -v zsh >/dev/null; then
  zsh -n "$completions/_zorvane-find" || fail "zsh: syntax error"
  [[ $(head -1 "$completions/_zorvane-find") == '#compdef zorvane-find' ]] || fail "zsh: no #compdef line"
else
  echo "zsh is not installed: its completion is not checked"
fi

((status == 0)) && echo "completions offer what they should"
exit $status
