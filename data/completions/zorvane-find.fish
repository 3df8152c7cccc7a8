# SPDX-License-Identifier: GPL-3.0-or-later
# fish completion for zorvane-find: its options, a directory for the first
# operand, nothing for the mask.

# How many operands come before the word being completed: options and the
# argument of -j/--threads are passed over, and "--" ends the options.
function __zorvane_find_operands
    set -l words (commandline -opc)
    set -e words[1]
    set -l count 0
    set -l ended 0
    set -l skip 0
    for word in $words
        if test $skip -eq 1
            set skip 0
        else if test $ended -eq 1
            set count (math $count + 1)
        else
            switch $word
                case --
                    set ended 1
                case -j --threads
                    set skip 1
                case '-?*'
                case '*'
                    set count (math $count + 1)
            end
        end
    end
    echo $count
end

complete -c zorvane-find -f
complete -c zorvane-find -s 0 -l null -d 'End each path with a NUL byte instead of a newline'
complete -c zorvane-find -s j -l threads -x -d 'Number of threads'
complete -c zorvane-find -s h -l help -d 'Show the help and exit'
complete -c zorvane-find -s V -l version -d 'Show the version and exit'
complete -c zorvane-find -n 'test (__zorvane_find_operands) -eq 0' -x -a '(__fish_complete_directories (commandline -ct) Directory)'
