// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/standard_output.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <string>

namespace zorvane::cli {

// Text mode for lines, so that they end in CRLF as Notepad, `type`,
// `findstr` and PowerShell expect; binary mode for -0, so that the NUL-ended
// paths reach a reading program byte for byte.
void prepareStandardOutput(std::FILE* stream, bool rawBytes)
{
    std::fflush(stream);
    _setmode(_fileno(stream), rawBytes ? _O_BINARY : _O_TEXT);
}

namespace {

HANDLE handleOf(std::FILE* stream)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

// UTF-16 units handed to WriteConsoleW at once: older consoles refuse
// large writes.
constexpr std::size_t kConsoleChunk = 8192;

}  // namespace

bool isConsole(std::FILE* stream)
{
    const HANDLE handle = handleOf(stream);
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) == FILE_TYPE_CHAR && ::GetConsoleMode(handle, &mode);
}

bool writeConsole(std::FILE* stream, std::string_view text)
{
    if (text.empty())
        return true;
    // What the C runtime still holds goes first, in its order.
    std::fflush(stream);
    const int bytes = static_cast<int>(text.size());
    const int units = ::MultiByteToWideChar(CP_ACP, 0, text.data(), bytes, nullptr, 0);
    if (units <= 0)
        return false;
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    if (::MultiByteToWideChar(CP_ACP, 0, text.data(), bytes, wide.data(), units) != units)
        return false;
    const HANDLE console = handleOf(stream);
    for (std::size_t at = 0; at < wide.size();) {
        std::size_t chunk = std::min(kConsoleChunk, wide.size() - at);
        // A surrogate pair stays whole.
        if (at + chunk < wide.size() && IS_HIGH_SURROGATE(wide[at + chunk - 1]))
            --chunk;
        DWORD written = 0;
        if (!::WriteConsoleW(console, wide.data() + at, static_cast<DWORD>(chunk), &written, nullptr) || written == 0)
            return false;
        at += written;
    }
    return true;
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
