// SPDX-License-Identifier: GPL-3.0-or-later
// How zorvane-find's standard output is set up, and ended, on each system.
#pragma once

#include <cstdio>
#include <string_view>

namespace zorvane::cli {

// Puts `stream` into the mode for the output asked for. `rawBytes` (for -0):
// every byte goes out exactly as written. Otherwise lines end the way the
// system's text files do: "\n" on POSIX, "\r\n" on Windows (the C runtime's
// text mode turns each "\n" into "\r\n" there).
void prepareStandardOutput(std::FILE* stream, bool rawBytes);

// Whether `stream` is a console window, which is given characters rather
// than bytes (Windows: WriteConsoleW) so that it shows every name whatever
// its own code page. Never on POSIX, whose terminals take the bytes.
bool isConsole(std::FILE* stream);

// Writes `text` (whole characters in the file functions' code page, UTF-8
// under the manifest) to the console behind `stream` as characters, a
// byte that is no character as a replacement character. False when the
// console refuses it.
bool writeConsole(std::FILE* stream, std::string_view text);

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
