// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/command_line.h"

namespace zorvane::cli {

// Names are bytes on POSIX: argv already holds them as the file functions
// take them.
CommandLine commandLineArguments(int argc, char** argv)
{
    CommandLine commandLine;
    for (int i = 1; i < argc; ++i)
        commandLine.arguments.emplace_back(argv[i]);
    return commandLine;
}

}  // namespace zorvane::cli
