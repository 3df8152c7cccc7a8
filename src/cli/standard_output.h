// SPDX-License-Identifier: GPL-3.0-or-later
// How zorvane-find's standard output is set up, and ended, on each system.
#pragma once

#include <cstdio>

namespace zorvane::cli {

// Puts `stream` into the mode for the output asked for. `rawBytes` (for -0):
// every byte goes out exactly as written. Otherwise lines end the way the
// system's text files do: "\n" on POSIX, "\r\n" on Windows (the C runtime's
// text mode turns each "\n" into "\r\n" there).
void prepareStandardOutput(std::FILE* stream, bool rawBytes);

// Lets a write to a pipe whose reader has gone end the program the way it
// ends every other tool in the pipeline, whatever the parent set up: by
// SIGPIPE where there is one.
void restoreBrokenPipeSignal();

// The errno that stands for a write to standard output that failed with
// `error`: EPIPE when the pipe's reader has gone, however the C runtime
// said so (on Windows it says EINVAL).
int writeFailure(int error);

// The quiet end after a write failed because the pipe's reader has gone:
// the status a broken pipe gives, never 0.
int brokenPipeExitStatus();

}  // namespace zorvane::cli
