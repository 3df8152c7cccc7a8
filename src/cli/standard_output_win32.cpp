// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/standard_output.h"

#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>

namespace zorvane::cli {

// Text mode for lines, so that they end in CRLF as Notepad, `type`,
// `findstr` and PowerShell expect; binary mode for -0, so that the NUL-ended
// paths reach a reading program byte for byte.
void prepareStandardOutput(std::FILE* stream, bool rawBytes)
{
    std::fflush(stream);
    _setmode(_fileno(stream), rawBytes ? _O_BINARY : _O_TEXT);
}

// Windows has no SIGPIPE: a write to a pipe without a reader fails (see
// writeFailure), and the program ends quietly with a failure status.
void restoreBrokenPipeSignal() {}

// A write to a pipe whose reader has gone fails with ERROR_NO_DATA ("the
// pipe is being closed"), or ERROR_BROKEN_PIPE, which the C runtime reports
// as EINVAL (or EPIPE); _doserrno keeps the system's code.
int writeFailure(int error)
{
    if (error != 0 && (_doserrno == ERROR_NO_DATA || _doserrno == ERROR_BROKEN_PIPE))
        return EPIPE;
    return error;
}

int brokenPipeExitStatus()
{
    return 1;
}

}  // namespace zorvane::cli
