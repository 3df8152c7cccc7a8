# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion for zorvane-find: its options, a directory for the first
# operand, nothing for the mask (quote it, so that the shell leaves it alone).

_zorvane_find()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()

    # The number of threads is the user's to choose.
    if ((COMP_CWORD > 1)) && [[ $prev == -j || $prev == --threads ]]; then
        return 0
    fi

    # Which operand the word being completed is: count the operands before
    # it, passing over options and the argument of -j/--threads, and note
    # whether a "--" ended the options.
    local i word operands=0 ended=0
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if ((ended)); then
            ((++operands))
            continue
        fi
        case $word in
            --) ended=1 ;;
            -j | --threads) ((++i)) ;;
            -?*) ;;
            *) ((++operands)) ;;
        esac
    done

    if ((!ended)) && [[ $cur == -?* || $cur == - ]]; then
        local options='-0 --null -j --threads -h --help -V --version --'
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
        return 0
    fi
    if ((operands == 0)); then
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
    fi
    return 0
}

complete -F _zorvane_find zorvane-find
