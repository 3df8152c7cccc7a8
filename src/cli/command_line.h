// SPDX-License-Identifier: GPL-3.0-or-later
// zorvane-find's arguments, in the text the rest of the program works in:
// the bytes the system's file functions take and give.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zorvane::cli {

struct CommandLine {
    // The arguments after the program's name.
    std::vector<std::string> arguments;
    // Set when an argument holds a character that the text of the file
    // functions cannot spell: its place among `arguments` (from 1), which
    // then holds only the arguments before it.
    std::size_t unspellable = 0;
};

// POSIX: the bytes of argv, as they are. Windows: the command line as the
// system keeps it (UTF-16) in the code page of the A functions: UTF-8 under
// the program's manifest, wherever the system honours it. Where it does not,
// a character that the local code page cannot hold is never turned into '?'
// or a look-alike (which would make "中*" match every name): the argument is
// reported as unspellable.
CommandLine commandLineArguments(int argc, char** argv);

}  // namespace zorvane::cli
